// The names a template gives: each field, what keeps a name inside the output folder, and the
// templates that are refused.
#include "name_template.h"

#include <QTest>

using namespace mezzanine;

namespace {

// Each field holds a different value, so a template that puts one field in another's place gives a
// wrong name in the "every field" row.
NameFields some_fields()
{
    NameFields fields;
    fields.stem = "take 7";
    fields.codec = "prores";
    fields.quality = "high";
    fields.profile = "ProRes 422";
    fields.date = "2024-05-01";
    fields.reel = "A001";
    fields.timecode = "01020304";
    // A number, not text: {n} is expected as a plain "3", with no leading zeros.
    fields.place = 3;
    return fields;
}

}  // namespace

class TestNameTemplate final : public QObject {
    Q_OBJECT
private slots:
    void expands_data()
    {
        QTest::addColumn<QString>("name_template");
        QTest::addColumn<QString>("reel");
        QTest::addColumn<QString>("expected");
        QTest::newRow("the default") << "{stem}_DR_compatible" << "A001" << "take 7_DR_compatible";
        QTest::newRow("every field") << "{n}-{stem}-{codec}-{quality}-{profile}-{date}-{reel}-{timecode}" << "A001"
                                     << "3-take 7-prores-high-ProRes 422-2024-05-01-A001-01020304";
        QTest::newRow("a field twice") << "{reel}_{reel}" << "A001" << "A001_A001";
        QTest::newRow("no field") << "clip" << "A001" << "clip";
        // What the source states never makes a folder of the name, nor hides it.
        QTest::newRow("a slash in a field") << "{reel}_{stem}" << "cam/b" << "cam_b_take 7";
        // Nothing usable is left of "..", so the stem stands in as the whole name.
        QTest::newRow("a field that is a folder above") << "{reel}" << ".." << "take 7";
        // "..." and "x" join to "...x"; the leading dots go and "x" remains, so the stem is not
        // needed here.
        QTest::newRow("a field with leading dots") << "{reel}x" << "..." << "x";
        QTest::newRow("an empty field alone") << "{reel}" << "" << "take 7";
    }

    // Runs once for each row of expands_data(). The template must first pass
    // name_template_problem(), which ties the two functions together: what expands here is also
    // accepted.
    void expands()
    {
        QFETCH(QString, name_template);
        QFETCH(QString, reel);
        QFETCH(QString, expected);
        QVERIFY(!name_template_problem(name_template));
        NameFields fields = some_fields();
        // Only the reel varies between rows, as the text a source could fill with slashes or dots.
        fields.reel = reel;
        QCOMPARE(expand_name_template(name_template, fields), expected);
    }

    void refused_data()
    {
        QTest::addColumn<QString>("name_template");
        QTest::addColumn<QString>("said");
        QTest::newRow("an unknown field") << "{stem}_{size}" << "Unknown field '{size}' in the name template; the fields are "
                                                                "{stem}, {codec}, {quality}, {profile}, {date}, {reel}, "
                                                                "{timecode}, {n}.";
        // Field names are matched by case, so {STEM} is unknown although {stem} exists.
        QTest::newRow("a field's name in capitals") << "{STEM}" << "Unknown field '{STEM}'";
        QTest::newRow("a folder") << "out/{stem}" << "The name template 'out/{stem}' would leave the output folder";
        // Dots written in the template itself are refused, even without a slash; those that come
        // from a field's value are dropped on expansion instead.
        QTest::newRow("a folder above") << "..{stem}" << "The name template '..{stem}' would leave the output folder";
        QTest::newRow("a brace left open") << "{stem" << "The name template '{stem' has a brace that closes no field.";
        QTest::newRow("a brace closing nothing") << "stem}" << "has a brace that closes no field.";
        // A single space, so a template of nothing but blanks counts as empty.
        QTest::newRow("empty") << " " << "The name template is empty";
    }

    void refused()
    {
        QFETCH(QString, name_template);
        QFETCH(QString, said);
        const std::optional<QString> problem = name_template_problem(name_template);
        // Ends the row when no problem is returned, so the dereferences below always have a value.
        QVERIFY(problem);
        // A row may give the whole message, its start or a piece from its middle; on a mismatch
        // the actual message is printed.
        QVERIFY2(problem->startsWith(said) || problem->contains(said), qPrintable(*problem));
    }
};

QTEST_GUILESS_MAIN(TestNameTemplate)
#include "test_name_template.moc"
