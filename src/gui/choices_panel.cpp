#include "choices_panel.h"

#include "config.h"
#include "conversion.h"
#include "downloader.h"
#include "estimate.h"
#include "job.h"
#include "looks_panel.h"
#include "naming.h"
#include "queue_panel.h"
#include "source_probe.h"
#include "sources_model.h"
#include "tools.h"
#include "utils.h"
#include "widgets.h"

#include <QCheckBox>
#include <QComboBox>
#include <QItemSelectionModel>
#include <QLabel>
#include <QListView>
#include <QSettings>

#include <algorithm>

namespace mezzanine {

QString ChoicesPanel::shown_choice(const QString& value)
{
    // The menus' own words, which are also their shown text in English.
    static const char* const words[] = {QT_TR_NOOP("low"),  QT_TR_NOOP("medium"), QT_TR_NOOP("high"), QT_TR_NOOP("archive"),
                                        QT_TR_NOOP("none"), QT_TR_NOOP("free"),   QT_TR_NOOP("studio")};
    for (const char* word : words) {
        if (value == QLatin1String(word))
            return tr(word);
    }
    return value;
}

ChoicesPanel::ChoicesPanel(const Panels& panels, QWidget* side, QObject* parent) : QObject(parent), panels_(panels)
{
    build_menus(side);
    build_target_row(side);
    // A long hint (a profile, its proxy and a size) wraps within the column instead of being
    // cut at both ends; the form's gaps close up to make room for its lines.
    quality_info_label_ = new WrappingLabel(side);
    quality_info_label_->setObjectName(QStringLiteral("quality_info"));
    quality_info_label_->setAlignment(Qt::AlignCenter);
    // Remembered: a batch that was stopped is resumed by converting the same list again.
    skip_existing_check_ = new QCheckBox(tr("Skip files conver&ted before"), side);
}

void ChoicesPanel::build_menus(QWidget* side)
{
    quality_label_ = new QLabel(tr("&Quality:"), side);
    quality_menu_ = new QComboBox(side);
    // Each menu shows its values in the user's language and keeps the word the settings and
    // the command line use as the item's data.
    for (const QString& level : config::quality_levels())
        quality_menu_->addItem(shown_choice(level), level);
    quality_menu_->setCurrentIndex(quality_menu_->findData(config::DEFAULT_QUALITY_LEVEL));
    quality_label_->setBuddy(quality_menu_);
    connect(quality_menu_, &QComboBox::currentIndexChanged, this, [this] { changed(); });
    cookies_label_ = new QLabel(tr("Coo&kies from Browser:"), side);
    cookies_menu_ = new QComboBox(side);
    cookies_menu_->addItem(shown_choice(QStringLiteral("none")), QStringLiteral("none"));
    for (const QString& browser : config::COOKIE_BROWSERS)
        cookies_menu_->addItem(browser, browser);
    cookies_label_->setBuddy(cookies_menu_);
    // The menu offers what the yt-dlp in use takes: asked off the UI thread, since yt-dlp
    // takes a moment to start.
    background_.run(this, [] { return ytdlp_cookie_browsers(); }, [this](const QStringList& taken) {
        for (int i = cookies_menu_->count() - 1; i > 0; --i) {
            if (!taken.contains(cookies_menu_->itemData(i).toString()))
                cookies_menu_->removeItem(i);
        }
    });
    // Whether this ffmpeg can tone-map HDR, which a target's plan asks: read off the UI
    // thread, and the hint and the rows' facts made again once it is known.
    background_.run(this, [] { return ffmpeg_has_filter(QStringLiteral("zscale")); }, [this](bool) { changed(); });
    edition_label_ = new QLabel(tr("&Edition:"), side);
    edition_menu_ = new QComboBox(side);
    for (const QString& edition : {QStringLiteral("free"), QStringLiteral("studio")})
        edition_menu_->addItem(shown_choice(edition), edition);
    edition_menu_->setToolTip(tr("DaVinci Resolve Studio decodes H.264 and H.265: those are kept, and only "
                                 "the sound is converted."));
    edition_label_->setBuddy(edition_menu_);
    connect(edition_menu_, &QComboBox::currentIndexChanged, this, [this] { changed(); });
}

void ChoicesPanel::build_target_row(QWidget* side)
{
    // What is made (a target of the table), in which codec where it has a choice, and its
    // proxies.
    make_label_ = new QLabel(tr("M&ake:"), side);
    make_menu_ = new QComboBox(side);
    codec_label_ = new QLabel(tr("Co&dec:"), side);
    codec_menu_ = new QComboBox(side);
    codec_menu_->setObjectName(QStringLiteral("codec_menu"));
    for (const TargetRow& row : target_rows()) {
        if (make_menu_->findData(row.target_name) < 0 && !row.target_label.isEmpty())
            make_menu_->addItem(row.target_label, row.target_name);
        if (!row.codec_name.isEmpty() && codec_menu_->findData(row.codec_name) < 0)
            codec_menu_->addItem(row.codec_label, row.codec_name);
    }
    make_label_->setBuddy(make_menu_);
    codec_label_->setBuddy(codec_menu_);
    for (QComboBox* menu : {make_menu_, codec_menu_}) {
        connect(menu, &QComboBox::currentIndexChanged, this, [this] {
            update_edition_choice();
            changed();
        });
    }
    // Proxies for Resolve to play instead of the clips, written in the same run.
    proxy_label_ = new QLabel(tr("Pro&xies:"), side);
    proxy_menu_ = new QComboBox(side);
    proxy_menu_->setObjectName(QStringLiteral("proxy_menu"));
    proxy_menu_->addItem(tr("None"), QStringLiteral("none"));
    proxy_menu_->addItem(tr("Half size"), QStringLiteral("half"));
    proxy_menu_->addItem(tr("Quarter size"), QStringLiteral("quarter"));
    proxy_label_->setBuddy(proxy_menu_);
    connect(proxy_menu_, &QComboBox::currentIndexChanged, this, [this] { changed(); });
}

ChoiceParts ChoicesPanel::parts() const
{
    return {quality_label_, quality_menu_, quality_info_label_, cookies_label_, cookies_menu_,
            edition_label_, edition_menu_, make_label_,         make_menu_,     codec_label_,
            codec_menu_,    proxy_label_,  proxy_menu_,         skip_existing_check_};
}

// The hint and the rows' facts follow the choices.
void ChoicesPanel::changed()
{
    update_hint();
    panels_.queue->refresh_facts();
}

bool ChoicesPanel::choose(QComboBox* menu, const QString& value)
{
    const int index = menu->findData(value);
    if (index < 0)
        return false;
    menu->setCurrentIndex(index);
    return true;
}

bool ChoicesPanel::set_proxy_codec(const QString& codec)
{
    proxy_codec_ = codec_named(codec);
    update_edition_choice();
    changed();
    return proxy_codec_.has_value() || codec.isEmpty();
}

QString ChoicesPanel::cookies() const { return cookies_menu_->currentData().toString(); }

bool ChoicesPanel::skip_existing() const { return skip_existing_check_->isChecked(); }

void ChoicesPanel::restore()
{
    QSettings settings;
    choose(quality_menu_, settings.value(QStringLiteral("quality")).toString());
    choose(edition_menu_, settings.value(QStringLiteral("edition")).toString());
    choose(make_menu_, settings.value(QStringLiteral("target")).toString());
    choose(codec_menu_, settings.value(QStringLiteral("codec")).toString());
    choose(proxy_menu_, settings.value(QStringLiteral("proxy")).toString());
    choose(cookies_menu_, settings.value(QStringLiteral("cookies")).toString());
    skip_existing_check_->setChecked(settings.value(QStringLiteral("skip_existing"), false).toBool());
    // A menu is remembered by its value's own word, whatever language shows it.
    const auto remember = [this](QComboBox* menu, const char* key) {
        connect(menu, &QComboBox::currentIndexChanged, this,
                [menu, key] { QSettings().setValue(QLatin1String(key), menu->currentData().toString()); });
    };
    remember(quality_menu_, "quality");
    remember(edition_menu_, "edition");
    remember(make_menu_, "target");
    remember(codec_menu_, "codec");
    remember(proxy_menu_, "proxy");
    connect(cookies_menu_, &QComboBox::activated, this,
            [this] { QSettings().setValue(QStringLiteral("cookies"), cookies_menu_->currentData().toString()); });
    connect(skip_existing_check_, &QCheckBox::toggled, this,
            [](bool on) { QSettings().setValue(QStringLiteral("skip_existing"), on); });
}

// The edition says which Resolve reads the .mov, the codec what it is written in, and the
// proxies are for Resolve: each choice rests where the target's row has no use for it, and
// its tip says why.
void ChoicesPanel::update_edition_choice()
{
    const PlanOptions options = plan_options();
    const TargetRow& row = options.row();
    const bool open = make_menu_->isEnabled();
    edition_menu_->setEnabled(row.edition_applies && open);
    proxy_menu_->setEnabled(row.makes_proxies() && open);
    codec_menu_->setEnabled(!row.codec_name.isEmpty() && open);
    const TargetRow& proxies = proxy_row(options.proxies_codec());
    proxy_menu_->setToolTip(row.makes_proxies()
                                ? tr("A small %1 copy of each clip in a Proxy folder beside it, which DaVinci Resolve "
                                     "plays instead and links by name.").arg(names_of(*proxies.proxy_profile).shown)
                                : tr("Proxies are made for DaVinci Resolve, not for this file."));
    edition_menu_->setToolTip(row.edition_applies
                                  ? tr("DaVinci Resolve Studio decodes H.264 and H.265: those are kept, and only "
                                       "the sound is converted.")
                                  : tr("The edition tells which DaVinci Resolve reads the .mov; this file is made the "
                                       "same for every edition."));
    codec_menu_->setToolTip(row.codec_name.isEmpty()
                                ? tr("This file is written in %1 only.").arg(row.codec_label)
                                : tr("The edit codec of the .mov: DNxHR or ProRes, both read by every DaVinci Resolve "
                                     "on Linux. The hint below says what a minute of the first source takes."));
}

PlanOptions ChoicesPanel::plan_options() const
{
    // What the window's options choose beyond the form (the command line's, a preset's).
    PlanOptions plan_options = panels_.conversion ? panels_.conversion->job_defaults().plan : PlanOptions{};
    plan_options.quality = quality_named(quality_menu_->currentData().toString()).value_or(Quality::Medium);
    plan_options.edition = edition_named(edition_menu_->currentData().toString()).value_or(Edition::Free);
    plan_options.always_convert = always_convert_;
    plan_options.target = target_named(make_menu_->currentData().toString()).value_or(Target::Resolve);
    plan_options.codec = codec_named(codec_menu_->currentData().toString()).value_or(Codec::Dnxhr);
    plan_options.proxy_codec = proxy_codec_;
    if (panels_.picture) {
        plan_options.looks = panels_.picture->looks();
        plan_options.tracks = panels_.picture->tracks();
    }
    plan_options.proxy = plan_options.row().makes_proxies()
                             ? proxy_size_named(proxy_menu_->currentData().toString()).value_or(ProxySize::None)
                             : ProxySize::None;
    // As the job will plan each source, without waiting on ffmpeg on this thread.
    return source_plan_options(plan_options, {}, false, 0, /*may_wait=*/false);
}

OptionValues ChoicesPanel::choices() const
{
    const PlanOptions options = plan_options();
    const TargetRow& row = options.row();
    const auto menu = [](const char* name, const QComboBox* from) {
        return OptionValue{QLatin1String(name), {from->currentData().toString()}};
    };
    OptionValues values{menu("for", make_menu_), menu("quality", quality_menu_)};
    if (row.edition_applies)
        values << menu("edition", edition_menu_);
    if (!row.codec_name.isEmpty())
        values << menu("codec", codec_menu_);
    if (row.makes_proxies())
        values << menu("proxy", proxy_menu_);
    if (proxy_codec_)
        values << OptionValue{QStringLiteral("proxy-codec"), {codec_name(*proxy_codec_)}};
    if (always_convert_)
        values << OptionValue{QStringLiteral("always-convert"), {}};
    return values;
}

void ChoicesPanel::take(const OptionValues& values)
{
    const std::pair<const char*, QComboBox*> menus[] = {
        {"quality", quality_menu_}, {"edition", edition_menu_}, {"for", make_menu_}, {"codec", codec_menu_}, {"proxy", proxy_menu_}};
    always_convert_ = false;
    proxy_codec_.reset();
    for (const OptionValue& value : values) {
        const QString given = value.values.isEmpty() ? QString() : value.values.last();
        for (const auto& [name, menu] : menus) {
            if (value.name == QLatin1String(name))
                choose(menu, given);
        }
        if (value.name == QLatin1String("proxy-codec"))
            proxy_codec_ = codec_named(given);
        else if (value.name == QLatin1String("always-convert"))
            always_convert_ = true;
    }
    update_edition_choice();
    changed();
}

// What the chosen level gives for the selected source, or else the first one a probe could
// read: its profile, and about how much a minute of it takes, from the plan its row's facts
// tell too. A first row that is no video (or an address) does not hide what the rest of the
// list will get.
void ChoicesPanel::update_hint()
{
    const PlanOptions options = plan_options();
    std::optional<PlanResult> told;
    if (QueuePanel* queue = panels_.queue) {
        int selected = -1;
        if (const QItemSelectionModel* selection = queue->view() ? queue->view()->selectionModel() : nullptr) {
            for (const QModelIndex& index : selection->selectedRows())
                selected = selected < 0 ? index.row() : std::min(selected, index.row());
        }
        if (selected >= 0)
            told = queue->plan_of(selected, options);
        for (int row = 0; !told && row < queue->model()->size(); ++row)
            told = queue->plan_of(row, options);
    }
    const PlanResult planned = told.value_or(PlanResult{});
    const bool probe = told.has_value();
    if (planned.plan) {
        // What the plan of that source says, and what a minute of it takes.
        const ConversionPlan& plan = *planned.plan;
        QString text = plan.ready_already && !plan.proxy ? plan.summary() + tr(" · nothing to write")
                                                         : tr("%1 · about %2 per minute")
                                                               .arg(plan.summary(), format_bytes(qint64(plan.bytes_per_second() * 60)));
        for (const QString& warning : plan.warnings)
            text += QLatin1Char('\n') + warning;
        quality_info_label_->setText(text);
    } else if (probe) {
        quality_info_label_->setText(planned.cause);
    } else {
        // Before any probe: what the target's row says of the level.
        quality_info_label_->setText(options.row().hint(options.row(), options.quality));
    }
}

}  // namespace mezzanine
