#include "watch.h"

#include "config.h"
#include "estimate.h"
#include "file_names.h"
#include "naming.h"
#include "output_files.h"
#include "proxy.h"
#include "utils.h"
#include "translations.h"

#include <QFileInfo>
#include <QScopeGuard>
#include <QTimer>

namespace mezzanine {

namespace {

// Free space that grows by this much is worth a new try after the disk was full.
constexpr qint64 ROOM_WORTH_A_TRY = 64'000'000;

}  // namespace

Watch::Watch(QString folder, JobOptions job, WatchOptions options, QObject* parent)
    : QObject(parent),
      folder_(absolute_name(folder)),
      options_(std::move(options)),
      job_options_(std::move(job)),
      state_(options_.state_dir.isEmpty() ? config::state_directory() : options_.state_dir, folder_, job_options_.output_dir)
{
    // Nothing is converted twice: an output there already stands for its source.
    job_options_.skip_existing = true;
    job_options_.keep_open = true;
    job_options_.confirm_total_room = false;
    job_ = std::make_unique<Job>(QStringList{}, job_options_);
    connect(job_.get(), &Job::item_finished, this, &Watch::finished_one);
    connect(job_.get(), &Job::finished, this, [this] { emit ended(lost_); });
    FolderWatchOptions watched = options_.folder;
    watched.left_out << job_options_.output_dir;
    watch_ = new FolderWatch(folder_, watched, this);
    connect(watch_, &FolderWatch::file_ready, this, &Watch::arrived);
    connect(watch_, &FolderWatch::said, this, &Watch::said);
    connect(watch_, &FolderWatch::folder_lost, this, &Watch::lose);
    recheck_timer_ = new QTimer(this);
    connect(recheck_timer_, &QTimer::timeout, this, &Watch::look_again);
    room_timer_ = new QTimer(this);
    connect(room_timer_, &QTimer::timeout, this, &Watch::retry_set_aside);
}

Watch::~Watch()
{
    // The folder watch goes first, so that nothing arrives for a job that has ended.
    delete std::exchange(watch_, nullptr);
    job_.reset();
}

void Watch::start()
{
    if (const auto damaged = state_.load())
        emit said({Level::Warning, *damaged});
    job_->start();
    emit said({Level::Note, Words::tr("Watching '%1'; converted files go to '%2'.").arg(folder_, job_options_.output_dir)});
    watch_->start();
}

void Watch::stop(bool after_signal)
{
    recheck_timer_->stop();
    room_timer_->stop();
    if (after_signal)
        job_->stop_after_signal();
    else
        job_->stop();
}

void Watch::arrived(const QString& path)
{
    // A later arrival is a moment to see whether what was set aside fits now.
    retry_set_aside();
    if (const auto cause = state_.failed_before(path)) {
        emit said({Level::Note, Words::tr("Not tried again: '%1' failed before (%2); it is tried again once it changes.")
                                    .arg(path, *cause)});
        return;
    }
    if (paused_ || !held_.isEmpty()) {
        if (!held_.contains(path))
            held_ << path;
        return;
    }
    send(path);
}

void Watch::send(const QString& path)
{
    // A missing output folder is not made again here: on a disk that is not mounted that
    // would write onto the disk below the mount point.
    if (const auto problem = output_dir_problem(job_options_.output_dir)) {
        held_.prepend(path);
        pause(*problem);
        return;
    }
    // A source that changed since its output was made is converted again, beside it.
    const std::optional<WatchState::Stamp> stamp = WatchState::stamp_of(path);
    const std::optional<WatchState::Converted> earlier = state_.converted(path);
    const bool again = stamp && earlier && !earlier->stamp.same_file_as(*stamp) && QFileInfo(earlier->output).isFile();
    const int index = again ? job_->add_source_again(path, tree_below(folder_, path), options_.range)
                            : job_->add_source(path, tree_below(folder_, path), options_.range);
    if (index < 0)
        return;
    running_.insert(index, path);
    if (stamp)
        sent_.insert(index, Sent{*stamp, again ? earlier->output : QString()});
}

std::optional<QString> Watch::replace_earlier(const QString& path, const QString& earlier, Outcome& outcome)
{
    // The earlier output, made from the file as it was then, keeps the name a stopped encode
    // gets; the new one takes the plain name, and its proxy the proxy's.
    const auto [stem, extension] = split_extension(earlier);
    QString error;
    const auto kept = move_to_first_free(earlier, stem + QLatin1String(".incomplete") + extension, &error);
    if (!kept)
        return Words::tr("could not rename '%1': %2").arg(earlier, error);
    if (!move_without_replacing(outcome.output_path, earlier, &error))
        return Words::tr("could not rename '%1' to '%2': %3").arg(outcome.output_path, earlier, error);
    const QString dir = QFileInfo(earlier).path();
    const QString earlier_proxy = proxy_path(dir, earlier);
    if (!outcome.proxy_path.isEmpty()) {
        if (QFileInfo(earlier_proxy).isFile()) {
            const auto [proxy_stem, proxy_extension] = split_extension(earlier_proxy);
            move_to_first_free(earlier_proxy, proxy_stem + QLatin1String(".incomplete") + proxy_extension);
        }
        if (move_without_replacing(outcome.proxy_path, earlier_proxy))
            outcome.proxy_path = earlier_proxy;
    }
    emit said({Level::Warning, Words::tr("'%1' changed after it was converted: it was converted again into '%2', and the "
                                         "earlier output, made from the file as it was then, is kept as '%3'.")
                                   .arg(path, earlier, *kept)});
    outcome.output_path = earlier;
    return std::nullopt;
}

void Watch::finished_one(int index, const Outcome& finished)
{
    // Told as the watch leaves it: a source converted again names the file its output ends
    // up as, not the numbered one it was written under.
    Outcome outcome = finished;
    const auto tell = qScopeGuard([&] { emit source_finished(index, outcome); });
    const QString path = running_.take(index);
    const std::optional<Sent> sent = sent_.contains(index) ? std::optional<Sent>(sent_.take(index)) : std::nullopt;
    if (path.isEmpty() || lost_ || job_->stop_requested())
        return;
    if (outcome.kind == Outcome::Kind::Converted && sent) {
        if (!sent->replacing.isEmpty() && !outcome.already_compatible) {
            if (const auto problem = replace_earlier(path, sent->replacing, outcome))
                emit said({Level::Warning, Words::tr("'%1' was converted again, but %2").arg(path, *problem)});
        }
        const std::optional<WatchState::Converted> earlier = state_.converted(path);
        if (outcome.already_converted && earlier && !earlier->stamp.same_file_as(sent->stamp)) {
            // It changed while its first conversion ran (it was queued again meanwhile).
            send(path);
            return;
        }
        if (!outcome.already_compatible && !outcome.output_path.isEmpty()) {
            if (const auto problem = state_.record_converted(path, sent->stamp, outcome.output_path))
                emit said({Level::Warning, *problem});
        }
    }
    std::optional<QString> problem;
    if (outcome.kind == Outcome::Kind::Failed && outcome.output_trouble && !full_for_every_arrival()) {
        // Too big for the room there is: set aside, and the watch goes on with the rest.
        set_aside_.insert(path, free_space_in(job_options_.output_dir));
        emit said({Level::Warning, Words::tr("'%1' is set aside: %2 It is tried again once the output folder has more "
                                             "room; the watch goes on with the rest.")
                                       .arg(path, outcome.cause)});
        problem = state_.record_failure(path, outcome.cause, true);
        room_timer_->start(int(options_.recheck.count()));
    } else if (outcome.kind == Outcome::Kind::Failed && outcome.output_trouble) {
        held_.prepend(path);
        pause(outcome.cause);
    } else if (outcome.kind == Outcome::Kind::Failed) {
        problem = state_.record_failure(path, outcome.cause);
    } else if (outcome.kind == Outcome::Kind::Converted) {
        problem = state_.forget(path);
    }
    if (problem)
        emit said({Level::Warning, *problem});
}

bool Watch::full_for_every_arrival() const
{
    if (output_dir_problem(job_options_.output_dir))
        return true;
    const qint64 free = free_space_in(job_options_.output_dir);
    return free >= 0 && free < room_needed(0);
}

void Watch::retry_set_aside()
{
    if (set_aside_.isEmpty() || paused_ || output_dir_problem(job_options_.output_dir))
        return;
    const qint64 free = free_space_in(job_options_.output_dir);
    QStringList again;
    for (auto it = set_aside_.begin(); it != set_aside_.end();) {
        if (free >= 0 && it.value() >= 0 && free >= it.value() + ROOM_WORTH_A_TRY) {
            again << it.key();
            it = set_aside_.erase(it);
        } else {
            ++it;
        }
    }
    if (set_aside_.isEmpty())
        room_timer_->stop();
    again.sort();
    for (const QString& path : again) {
        emit said({Level::Note, Words::tr("'%1' is tried again: the output folder has %2 free now.").arg(path, format_bytes(free))});
        send(path);
    }
}

void Watch::pause(const QString& why)
{
    if (paused_)
        return;
    paused_ = true;
    // A folder missing or closed goes on as soon as it is mended; a full disk once it has
    // more room than now.
    free_when_paused_ = output_dir_problem(job_options_.output_dir) ? -1 : free_space_in(job_options_.output_dir);
    emit said({Level::Warning, Words::tr("The watch is paused: %1 It goes on by itself once the output folder is there "
                                              "and has room.")
                                   .arg(why)});
    recheck_timer_->start(int(options_.recheck.count()));
}

void Watch::look_again()
{
    if (output_dir_problem(job_options_.output_dir))
        return;
    const qint64 free = free_space_in(job_options_.output_dir);
    if (free_when_paused_ >= 0 && free >= 0 && free < free_when_paused_ + ROOM_WORTH_A_TRY)
        return;
    recheck_timer_->stop();
    paused_ = false;
    emit said({Level::Note, Words::tr("The watch goes on: '%1' is there and has %2 free.")
                                .arg(job_options_.output_dir, format_bytes(free))});
    const QStringList waiting = std::exchange(held_, {});
    for (const QString& path : waiting) {
        if (paused_)
            held_ << path;
        else
            send(path);
    }
}

void Watch::lose(const QString& cause)
{
    lost_ = true;
    recheck_timer_->stop();
    emit said({Level::Error, cause + Words::tr(" The watch ends.")});
    job_->stop();
}

}  // namespace mezzanine
