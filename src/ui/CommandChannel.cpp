/*
 * Turns one request word into an action on the change and one answer line. Answer maps the word to
 * a command; the matching method checks the change's state through ChangeControl and returns
 * nothing or a refusal, which becomes the Ok line or a refused line. Next and Previous answer
 * later, from the job's callback.
 */
#include "ui/CommandChannel.h"

#include "engine/ChangeCountdown.h"
#include "engine/ScanJob.h"
#include "platform/DialogWindow.h"
#include "settings/AppSettings.h"
#include "ui/ChangeControl.h"
#include "ui/Dialog.h"
#include "ui/OldWallpaperKeeper.h"

#include <iterator>
#include <memory>

namespace zarvo {

namespace {

constexpr char kStopped[] = "the change is stopped";
// Indexed by settings.Position; any position past these five reports "unknown".
constexpr char kPositionNames[][8] = {"center", "tile", "stretch", "fit", "fill"};

long long Seconds(const ChangeCountdown& countdown) {
    // Example: 1 h 30 min 5 s gives 3600 + 1800 + 5 = 5405. The LL literals do the arithmetic in
    // long long.
    return countdown.hours * 3600LL + countdown.minutes * 60LL + countdown.seconds;
}

// "formats" for the value "Formats": the status's names are lower case.
std::string OptionStatusName(const char16_t* valueName) {
    std::string name = ToUtf8(valueName);
    for (char& c : name) {
        // Only ASCII capitals are lowered; UTF-8 bytes of other letters pass through unchanged.
        c = (c >= 'A' && c <= 'Z') ? static_cast<char>(c - 'A' + 'a') : c;
    }
    return name;
}

std::string AnswerLine(const std::optional<std::string>& refusal) {
    return refusal ? RefusedLine(*refusal) : std::string(remote::Ok);
}

} // namespace

CommandChannel::CommandChannel(const Dialog& main, ChangeControl& change, OldWallpaperKeeper& oldWallpaper)
    : main_(main), change_(change), oldWallpaper_(oldWallpaper) {}

void CommandChannel::Answer(const std::string& word, Reply reply) {
    const std::optional<RemoteCommand> command = CommandFromWord(word);
    if (!command) {
        reply(RefusedLine("unknown command"));
        return;
    }
    Refusal refusal;
    switch (*command) {
    case RemoteCommand::Next:
    case RemoteCommand::Previous:
        // Change replies on its own, possibly later, so this returns instead of falling through to
        // the reply below.
        Change(*command == RemoteCommand::Next,
               [reply = std::move(reply)](Refusal changeRefusal) { reply(AnswerLine(changeRefusal)); });
        return;
    case RemoteCommand::Pause:
        refusal = Pause(true);
        break;
    case RemoteCommand::Resume:
        refusal = Pause(false);
        break;
    case RemoteCommand::Start:
        refusal = Start();
        break;
    case RemoteCommand::Stop:
        refusal = Stop(false);
        break;
    case RemoteCommand::StopRestore:
        refusal = Stop(true);
        break;
    case RemoteCommand::Show:
        Show();
        break;
    case RemoteCommand::Status:
        // Status also replies at once, with its own prefix instead of the Ok line.
        reply(remote::StatusPrefix + EncodeStatus(Status()));
        return;
    }
    reply(AnswerLine(refusal));
}

StatusReport CommandChannel::Status() const {
    const AppSettings& settings = change_.settings();
    StatusReport status;
    // Reported in seconds, as a freshly restarted countdown of the stored hours and minutes.
    status.interval = Seconds(ChangeCountdown::Interval(settings.Hours, settings.Minutes).Restarted());
    status.position = settings.Position < std::size(kPositionNames) ? kPositionNames[settings.Position] : "unknown";
    status.order = settings.Sort == 1 ? "random" : "sequential";
    const ProgramOptions options = change_.StoredOptions();
    for (const ProgramOptionField& field : ProgramOptionFields()) {
        // Each option appears under its lowercased value name, with its stored value read through
        // the field's member pointer.
        status.options.emplace_back(OptionStatusName(field.name), options.*field.field);
    }
    ScanJob* job = change_.RunningJob();
    if (!change_.Running() || job == nullptr) {
        status.state = "stopped";
        return status;
    }
    // A change that is still scanning reports "scanning" even when it is paused.
    status.state = job->IsScanning() ? "scanning" : change_.Paused() ? "paused" : "running";
    for (const BackgroundList::Entry& shown : job->ScreensShown()) {
        status.screens.push_back(ToUtf8(shown.Text()));
    }
    if (const auto current = job->Current()) {
        status.image = ToUtf8(current->Text());
    }
    status.count = job->Backgrounds().Count();
    // Folders a running change watches, and those it reads again before each
    // change instead (beyond the watch limit).
    if (const auto watched = job->WatchCounts()) {
        status.options.emplace_back("watched", static_cast<long long>(watched->watched));
        status.options.emplace_back("unwatched", static_cast<long long>(watched->unwatched));
    }
    if (!job->IsScanning()) {
        // While scanning there is no countdown, so remaining keeps its initial value.
        status.remaining = job->SecondsLeft();
    }
    return status;
}

void CommandChannel::Change(bool next, std::function<void(Refusal)> answer) {
    ScanJob* job = change_.RunningJob();
    if (!change_.Running() || job == nullptr) {
        answer(kStopped);
        return;
    }
    if (job->IsScanning()) {
        answer("the directories are still being scanned");
        return;
    }
    // The answer is shared so that done can be copied into the job and still reach the same single
    // answer.
    auto shared = std::make_shared<std::function<void(Refusal)>>(std::move(answer));
    const auto done = [shared](bool shown) {
        (*shared)(shown ? std::nullopt : std::optional<std::string>("no picture could be shown"));
    };
    const bool queued = next ? job->ShowNextBackground(done) : job->ShowPreviousBackground(done);
    if (!queued) {
        // When nothing was queued, done reports the failure here.
        done(false);
    }
}

CommandChannel::Refusal CommandChannel::Pause(bool pause) {
    if (!change_.Running() || change_.RunningJob() == nullptr) {
        return kStopped;
    }
    // PauseOrResume only toggles the state, so a request for the state already in place is refused
    // instead.
    if (change_.Paused() == pause) {
        return pause ? "the change is already paused" : "the change is not paused";
    }
    change_.PauseOrResume();
    return std::nullopt;
}

CommandChannel::Refusal CommandChannel::Start() {
    if (change_.Running()) {
        return "the change is already running";
    }
    // An empty list is refused here, without the message the Start button shows.
    if (!change_.HasDirectories()) {
        return "there is no directory to use";
    }
    change_.StartChange();
    return std::nullopt;
}

CommandChannel::Refusal CommandChannel::Stop(bool restore) {
    const bool wasRunning = change_.Running();
    // Example: stopped, with restore asked and an old wallpaper pending, goes on to restore;
    // stopped without restore, or with nothing pending, is refused.
    if (!wasRunning && (!restore || !oldWallpaper_.Pending())) {
        return "the change is already stopped";
    }
    if (wasRunning) {
        change_.StopChange();
    }
    if (restore) {
        oldWallpaper_.RestoreAfterAnswer(main_);
    }
    return std::nullopt;
}

void CommandChannel::Show() {
    // The window is restored first, so a minimised window is visible before it comes forward.
    main_.window()->Show(ShowCommand::Restore);
    main_.window()->BringToForeground();
}

} // namespace zarvo
