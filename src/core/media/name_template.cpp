/*
 * Makes a file name from a template such as "{stem}_{n}" in three steps: name_template_problem
 * judges the template, name_fields gathers one source's values from its plan and file, and
 * expand_name_template puts them in. The check has to come first, since the expansion reports no
 * error. The list in name_template_fields decides which names pass, and field_value must know each
 * of them.
 */
#include "name_template.h"

#include "naming.h"
#include "translations.h"

#include <QDate>
#include <QDateTime>
#include <QFileInfo>
#include <QRegularExpression>

namespace mezzanine {

namespace {

// A value that goes into a file name: no folder in it, no byte a file system refuses.
QString file_name_part(QString value)
{
    value.replace(QLatin1Char('/'), QLatin1Char('_'));
    value.remove(QChar(0));
    return value;
}

// "2024-05-01" of "2024-05-01T12:00:00.000000Z": the date as the source states it.
QString stated_date(const QString& creation_time)
{
    // Only the first ten characters count and no time zone is applied, so the day does not shift
    // with the machine's zone. An empty or unreadable time gives an empty text, which sends
    // name_fields to the file's own date.
    const QDate date = QDate::fromString(creation_time.left(10), Qt::ISODate);
    return date.isValid() ? date.toString(Qt::ISODate) : QString();
}

QString field_value(const QString& field, const NameFields& fields)
{
    if (field == QLatin1String("stem"))
        return fields.stem;
    if (field == QLatin1String("codec"))
        return fields.codec;
    if (field == QLatin1String("quality"))
        return fields.quality;
    if (field == QLatin1String("profile"))
        return fields.profile;
    if (field == QLatin1String("date"))
        return fields.date;
    if (field == QLatin1String("reel"))
        return fields.reel;
    if (field == QLatin1String("timecode"))
        return fields.timecode;
    // What is left is "n". Any unknown name would end here too and read as the place, so a field
    // added to name_template_fields needs its own test above.
    return QString::number(fields.place);
}

}  // namespace

const QStringList& name_template_fields()
{
    static const QStringList fields{QStringLiteral("stem"),    QStringLiteral("codec"), QStringLiteral("quality"),
                                    QStringLiteral("profile"), QStringLiteral("date"),  QStringLiteral("reel"),
                                    QStringLiteral("timecode"), QStringLiteral("n")};
    return fields;
}

std::optional<QString> name_template_problem(const QString& name_template)
{
    if (name_template.trimmed().isEmpty())
        return Words::tr("The name template is empty; the default is {stem}_DR_compatible.");
    if (name_template.contains(QLatin1Char('/')) || name_template.contains(QLatin1String("..")))
        return Words::tr("The name template '%1' would leave the output folder: it may hold no '/' and no '..'.")
            .arg(name_template);
    static const QRegularExpression braces(QStringLiteral("\\{([^{}]*)\\}"));
    // The fields are taken out of this copy, and a brace still in it afterwards belongs to none.
    // "{stem}_{n}}" leaves "_}" and "{{stem}}" leaves "{}", both refused; a bare "{}" already
    // fails in the loop as an unknown field.
    QString rest = name_template;
    for (const QRegularExpressionMatch& match : braces.globalMatch(name_template)) {
        if (!name_template_fields().contains(match.captured(1)))
            return Words::tr("Unknown field '{%1}' in the name template; the fields are {%2}.")
                .arg(match.captured(1), name_template_fields().join(QLatin1String("}, {")));
        rest.replace(match.captured(0), QString());
    }
    if (rest.contains(QLatin1Char('{')) || rest.contains(QLatin1Char('}')))
        return Words::tr("The name template '%1' has a brace that closes no field.").arg(name_template);
    return std::nullopt;
}

NameFields name_fields(const ConversionPlan& plan, const QString& source_path, const QString& quality, int place)
{
    NameFields fields;
    const QFileInfo source(source_path);
    fields.stem = split_extension(source.fileName()).first;
    const TargetRow& row = plan.row();
    // A copied picture keeps the source's codec, whatever the target would encode; else the
    // target's own name for its codec is used, and where it has none, the codec the plan expects
    // in the output.
    fields.codec = plan.copies_video()                ? plan.source.codec
                   : !row.codec_name.isEmpty()        ? row.codec_name
                                                      : plan.expected.video_codec;
    fields.quality = quality;
    fields.profile = plan.profile_name();
    fields.date = stated_date(plan.tags.creation_time);
    // The file's last change stands in, in local time, so the field is never empty for a file that
    // exists.
    if (fields.date.isEmpty())
        fields.date = source.lastModified().date().toString(Qt::ISODate);
    fields.reel = plan.tags.reel_name;
    // The output's start: the source's own, or where its range begins.
    QString digits = plan.tags.timecode.isEmpty() ? plan.tags.stream_timecode : plan.tags.timecode;
    digits.remove(QRegularExpression(QStringLiteral("[^0-9]")));
    // "01:00:00:00" gives "01000000". No timecode, or one with three frame digits and so nine in
    // all, gives zeros.
    fields.timecode = digits.size() == 8 ? digits : QStringLiteral("00000000");
    fields.place = place;
    return fields;
}

QString expand_name_template(const QString& name_template, const NameFields& fields)
{
    static const QRegularExpression field(QStringLiteral("\\{([a-z]+)\\}"));
    QString name;
    // `from` is the end of the last field, so the text between fields is copied as it stands.
    // Values are not searched again: a source named "{n}" keeps those braces in its output's name.
    qsizetype from = 0;
    for (const QRegularExpressionMatch& match : field.globalMatch(name_template)) {
        name += name_template.mid(from, match.capturedStart() - from);
        name += file_name_part(field_value(match.captured(1), fields));
        from = match.capturedEnd();
    }
    name += name_template.mid(from);
    // Each value was cleaned when it went in; this pass covers the template's own text as well.
    name = file_name_part(name);
    // A hidden file no file manager shows, or a name that is a folder's.
    while (name.startsWith(QLatin1Char('.')))
        name.remove(0, 1);
    // A template of "{reel}" alone comes out empty for a source without a reel name, and the stem
    // steps in. Trimming is only for this test: a name that holds more than spaces keeps those at
    // its ends.
    return name.trimmed().isEmpty() ? file_name_part(fields.stem) : name;
}

}  // namespace mezzanine
