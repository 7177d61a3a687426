#include "engine/ScanJob.h"

#include "common/PathText.h"
#include "engine/ChangeScheduler.h"
#include "engine/FolderWatch.h"
#include "engine/ImageScan.h"
#include "engine/ResumeRecord.h"
#include "engine/ScanProgress.h"
#include "engine/TimedGate.h"
#include "engine/ViewUpdates.h"
#include "engine/WallpaperApplier.h"
#include "engine/WorkerMessageBoxes.h"
#include "platform/UserInterface.h"
#include "settings/AppSettings.h"
#include "settings/ProgramOptions.h"
#include "settings/RegistryKey.h"
#include "settings/SettingsKeys.h"

#include <atomic>
#include <cstdint>
#include <mutex>
#include <utility>
#include <vector>

namespace zarvo {

namespace {

constexpr WStringView kPleaseWait = u"Please Wait";
constexpr WStringView kShuffling = u"Shuffling";
constexpr WStringView kSettingsMissing = u"Fatal error setting cannot be found.";
constexpr WStringView kNoImage = u"Fatal error " ZARVO_PRODUCT_NAME " found no image in the target directory!";
constexpr std::uint32_t kReadWrite = access::Read | access::Write;

WString FolderLostText(const std::filesystem::path& folder) {
    return u"The folder \"" + PathToText(folder) +
           u"\" is gone or can no longer be read: its pictures are left out until it is back.";
}

// Shows a fatal message owned by the loading dialog and then asks the main
// dialog to stop; both only while the job lasts, on the user-interface thread.
void PostFatal(const std::shared_ptr<ViewUpdates>& views, UserInterface& ui, WStringView text) {
    views->Post([views, &ui, message = WString(text)](const JobViews& shown) {
        ui.ShowMessage(shown.loading->BoxOwner(), message, texts::Caption, mb::IconError);
        // The box let the user-interface thread run on: Stop may have ended the job meanwhile.
        if (const JobViews now = views->Views(); now.main != nullptr) {
            now.main->ServiceAbort();
        }
    });
}

} // namespace

struct ScanJob::State {
    State(const Services& services, const JobViews& windows)
        : reader(services.reader), applier(services.applier), ui(services.ui), dispatcher(services.dispatcher),
          clock(services.clock), resumeRecord(services.resume), decodable(services.decodable),
          watchLimit(services.watchLimit), views(ViewUpdates::Create(services.dispatcher, windows, services.clock)),
          boxes(services.dispatcher, services.ui, [this] { return GiveUp(); }),
          commandBoxes(services.dispatcher, services.ui,
                       [this] { return views->HasEnded() || (scheduler && scheduler->IsShutDown()); }) {}

    // A worker stops waiting for a message box when the job ends or its countdown is stopped.
    bool GiveUp() const { return views->HasEnded() || (scheduler && scheduler->IsStopRequested()); }

    // The desktop took the background at index: with Resume on, the next
    // Start goes on after it.
    void RecordShown(int index) const {
        if (!resume) {
            return;
        }
        if (auto path = backgrounds.At(index)) {
            resumeRecord.Save({sortMode, backgrounds.Seed(), static_cast<std::uint32_t>(backgrounds.Count()),
                               scanOrderHash, static_cast<std::uint32_t>(index), std::move(*path)});
        }
    }

    DirectoryReader& reader;
    WallpaperApplier& applier;
    UserInterface& ui;
    Dispatcher& dispatcher;
    Clock& clock;
    ResumeRecord& resumeRecord;
    const PictureFormats decodable;
    const std::size_t watchLimit;

    // Set on the user-interface thread before the scan starts, read-only after.
    PictureExtensions extensions;
    bool includeSubdirs = false;
    bool hideLoading = false;
    bool resume = false;
    bool onWake = false;
    std::uint32_t sortMode = 0;
    std::vector<WString> directories;
    // Set by the scan before the list is handed over, read-only after.
    std::uint64_t scanOrderHash = 0;

    BackgroundList backgrounds;
    std::shared_ptr<ViewUpdates> views;
    WorkerMessageBoxes boxes;
    // The changes the user asks for keep their boxes through a pause.
    WorkerMessageBoxes commandBoxes;
    // Held by the scan while it applies the first image, and by End: once
    // End has returned in time, the scan never reaches the applier again.
    TimedGate applyGate;
    // Made at Start with the Watch setting; the scan's thread runs it once
    // the list is handed over.
    std::unique_ptr<FolderWatch> watch;
    // Made at Start; declared last so that it ends before what it uses.
    std::unique_ptr<ChangeScheduler> scheduler;
    std::atomic<bool> scanning{false};
    // User-interface thread only; the scheduler keeps its own copy.
    bool countdownSeen = true;
};

ScanJob::ScanJob(const Services& services, const AppSettings& settings, const JobViews& views)
    : registry_(services.registry), settings_(settings), state_(std::make_shared<State>(services, views)) {}

ScanJob::~ScanJob() {
    End();
}

bool ScanJob::Start() {
    State& state = *state_;
    if (state.scheduler || state.views->HasEnded()) {
        return false;
    }
    const JobViews views = state.views->Views();

    std::uint32_t hideLoading = 0;
    std::uint32_t position = 0;
    std::uint32_t sortMode = 0;
    std::uint32_t includeSubdirs = 0;
    std::uint32_t directoryCount = 0;
    std::uint32_t resume = 0;
    std::uint32_t onWake = 0;
    std::uint32_t watch = 0;
    std::uint32_t perScreen = 0;
    int errors = 0;
    {
        RegistryKey key(registry_);
        // A key that does not open is not counted: the job then scans no
        // directory and ends with the no-image message.
        if (key.Open(hkey::CurrentUser, keys::Settings, kReadWrite) == regerr::Success) {
            for (auto [name, value] : {std::pair{keys::Loading, &hideLoading}, std::pair{keys::Position, &position},
                                       std::pair{keys::Sort, &sortMode}, std::pair{keys::SubDir, &includeSubdirs}}) {
                if (key.QueryDword(name, value) != regerr::Success) {
                    ++errors;
                }
            }
            const ProgramOptions options = ReadProgramOptions(key);
            state.extensions = PictureExtensions(options.Formats != 0, state.decodable);
            resume = options.Resume;
            onWake = options.OnWake;
            watch = options.Watch;
            perScreen = options.PerScreen;
            if (key.Open(hkey::CurrentUser, keys::Dirs, kReadWrite) != regerr::Success ||
                key.QueryDword(keys::Count, &directoryCount) != regerr::Success) {
                directoryCount = 0;
            }
            if (directoryCount == 0) {
                ++errors;
            }
        }
    }

    state.hideLoading = hideLoading != 0;
    state.sortMode = sortMode;
    state.resume = resume == 1;
    state.onWake = onWake != 0;
    state.includeSubdirs = includeSubdirs != 0;
    // The directories are read here, on the thread that owns the list box,
    // so the scan never reads a window. Count says how many to take; the
    // list box may hold fewer, and only those that exist are scanned.
    state.directories = views.main->DirectoryItems();
    if (state.directories.size() > directoryCount) {
        state.directories.resize(directoryCount);
    }

    ChangeScheduler::Services scheduling{state.backgrounds,
                                         state.applier,
                                         state.boxes,
                                         state.commandBoxes,
                                         state.clock,
                                         state.views,
                                         [&state] {
                                             state.boxes.Interrupt();
                                             state.commandBoxes.Interrupt();
                                         },
                                         state_,
                                         [&state](int index) { state.RecordShown(index); },
                                         [&state] {
                                             if (state.watch) {
                                                 state.watch->CatchUp();
                                             }
                                         },
                                         perScreen != 0};
    state.scheduler = std::make_unique<ChangeScheduler>(std::move(scheduling),
                                                        ChangeCountdown::Interval(settings_.Hours, settings_.Minutes),
                                                        static_cast<WallpaperPosition>(position));
    state.scheduler->SetCountdownSeen(state.countdownSeen);

    if (errors != 0) {
        // Posted rather than made here: the main dialog is still busy starting this job.
        PostFatal(state.views, state.ui, kSettingsMissing);
        return false;
    }

    if (watch != 0) {
        StartWatch(state);
    }

    if (state.hideLoading) {
        views.loading->Hide();
    } else {
        views.loading->ShowCentered();
    }
    views.main->SetStateText(kPleaseWait);

    state.scanning.store(true);
    WorkerThread([state = state_]() mutable { ScanThread(std::move(state)); }).Detach();
    return true;
}

void ScanJob::ScanThread(std::shared_ptr<State> statePointer) {
    State& state = *statePointer;
    ViewUpdates& views = *state.views;
    BackgroundList& list = state.backgrounds;

    list.Clear();
    ImageScan scan(state.reader, state.extensions);
    ScanProgress progressText(state.clock, [&views](WString text) { views.PostProgress(std::move(text)); });
    const ImageScan::ProgressSink progress = [&progressText](ImageScan::StringView name) {
        progressText.Examined(name);
    };
    for (const WString& directory : state.directories) {
        if (list.IsCancelRequested()) {
            break;
        }
        if (state.hideLoading) {
            scan.ScanDirectory(list, directory, state.includeSubdirs);
        } else {
            scan.ScanDirectoryWithProgress(list, directory, state.includeSubdirs, progress);
        }
    }
    if (!state.hideLoading) {
        progressText.Finish();
    }

    // A job that has ended gets nothing more from its scan: no ordering, no
    // rows, no wallpaper, no message and no countdown.
    if (!views.HasEnded()) {
        const auto hideLoading = [&] {
            if (!state.hideLoading) {
                views.Post([](const JobViews& shown) { shown.loading->Hide(); });
            }
        };
        if (list.Count() == 0) {
            hideLoading();
            PostFatal(state.views, state.ui, kNoImage);
        } else {
            // Read only with Resume on: off, the start is exactly as it always was.
            std::optional<ResumePoint> resumeFrom;
            if (state.resume) {
                resumeFrom = state.resumeRecord.Load();
                state.scanOrderHash = list.ScanOrderHash();
            }
            if (state.sortMode == 1) {
                if (const auto seed = ResumeRecord::SeedToKeep(resumeFrom, list.Count(), state.scanOrderHash)) {
                    list.Shuffle(*seed);
                } else {
                    list.Shuffle();
                }
                if (!state.hideLoading) {
                    views.PostProgress(WString(kShuffling));
                }
            }
            list.FinishBuilding();

            // The list is settled now: the view reads its rows from it.
            views.PostRows(list, 0, list.Count());
            // The loading dialog stays up until the order is settled and
            // listed, so "Shuffling" is seen while it takes time.
            hideLoading();

            // Under the gate that End takes: the job either ends before this
            // test, or its end waits until the first image is applied and
            // handed over. Either way no apply of this job's comes after its end.
            std::lock_guard gate(state.applyGate);
            if (!views.HasEnded()) {
                state.scheduler->ShowFirst(ResumeRecord::FirstIndex(list, state.scanOrderHash, resumeFrom));
                state.scheduler->HandOver();
            }
        }
    }

    state.scanning.store(false);

    if (state.watch && list.IsBuilt() && !views.HasEnded()) {
        std::vector<std::filesystem::path> folders;
        folders.reserve(state.directories.size());
        for (const WString& directory : state.directories) {
            folders.push_back(TextToPath(directory));
        }
        state.watch->Run(folders);
    }
}

void ScanJob::StartWatch(State& state) {
    auto watcher = state.reader.Watcher(state.watchLimit);
    if (!watcher) {
        return;
    }
    const std::shared_ptr<ViewUpdates> views = state.views;
    UserInterface& ui = state.ui;
    // The watch's pace is the wall clock's, whatever clock the countdown keeps.
    FolderWatch::Services watching{state.backgrounds,
                                   state.reader,
                                   SystemClock(),
                                   state.extensions,
                                   state.includeSubdirs,
                                   [&state] { state.views->PostRowsChanged(state.backgrounds); },
                                   [views, &ui](const std::filesystem::path& folder) {
                                       views->Post([&ui, text = FolderLostText(folder)](const JobViews& shown) {
                                           ui.ShowMessage(shown.loading->BoxOwner(), text, texts::Caption,
                                                          mb::Ok | mb::IconWarning);
                                       });
                                   }};
    state.watch = std::make_unique<FolderWatch>(std::move(watching), std::move(watcher));
}

void ScanJob::End(WorkerThread::Deadline deadline) {
    State& state = *state_;
    if (state.views->HasEnded()) {
        return;
    }
    state.views->End();
    state.backgrounds.RequestCancel();
    if (state.watch) {
        state.watch->RequestStop();
    }
    if (state.scheduler) {
        state.scheduler->Shutdown(deadline);
    }
    // The scan's message boxes give up first, so that the wait below is only
    // for the desktop to take the image.
    state.boxes.Interrupt();
    state.commandBoxes.Interrupt();
    if (deadline == WorkerThread::Deadline::max()) {
        std::lock_guard gate(state.applyGate);
    } else if (state.applyGate.try_lock_until(deadline)) {
        state.applyGate.unlock();
    }
}

bool ScanJob::HasEnded() const {
    return state_->views->HasEnded();
}

void ScanJob::OnCancelButton() {
    state_->backgrounds.RequestCancel();
    if (const JobViews views = state_->views->Views(); views.main != nullptr) {
        views.main->ServiceAbort();
    }
}

void ScanJob::OnEscape() {
    state_->backgrounds.RequestCancel();
    StopChanger();
}

bool ScanJob::ShowNextBackground(std::function<void(bool shown)> done) {
    return state_->scheduler && !HasEnded() && state_->scheduler->ShowNextBackground(std::move(done));
}

bool ScanJob::ShowPreviousBackground(std::function<void(bool shown)> done) {
    return state_->scheduler && !HasEnded() && state_->scheduler->ShowPreviousBackground(std::move(done));
}

bool ScanJob::SetWallpaperFromRow(int row, int x, int y) {
    return state_->scheduler && !HasEnded() &&
           state_->scheduler->ShowBackgroundAt(row, {}, state_->scheduler->ScreenAt(x, y));
}

void ScanJob::SetPosition(WallpaperPosition position) {
    if (state_->scheduler && !HasEnded()) {
        state_->scheduler->SetPosition(position);
    }
}

void ScanJob::StopChanger() {
    if (state_->scheduler) {
        state_->scheduler->StopChanger();
    }
}

void ScanJob::Resume() {
    NextAndCount(ChangerStart::Resume);
}

void ScanJob::ChangeAfterWake() {
    NextAndCount(ChangerStart::Again);
}

void ScanJob::NextAndCount(ChangerStart start) {
    if (!state_->scheduler || HasEnded()) {
        return;
    }
    state_->scheduler->ShowNextBackground();
    state_->scheduler->StartChanger(start, ChangeCountdown::Interval(settings_.Hours, settings_.Minutes));
}

void ScanJob::ScreensChanged() {
    if (state_->scheduler && !HasEnded()) {
        state_->scheduler->ScreensChanged();
    }
}

bool ScanJob::ChangesOnWake() const {
    return state_->onWake;
}

void ScanJob::SetCountdownSeen(bool seen) {
    state_->countdownSeen = seen;
    if (state_->scheduler) {
        state_->scheduler->SetCountdownSeen(seen);
    }
}

std::optional<BackgroundList::Entry> ScanJob::Current() const {
    auto screens = ScreensShown();
    if (!screens.empty()) {
        return std::move(screens.front());
    }
    return state_->backgrounds.Current();
}

std::vector<BackgroundList::Entry> ScanJob::ScreensShown() const {
    auto shown = state_->scheduler ? state_->scheduler->ShownSet() : std::vector<BackgroundList::Entry>{};
    if (shown.size() < 2) {
        shown.clear();
    }
    return shown;
}

const BackgroundList& ScanJob::Backgrounds() const {
    return state_->backgrounds;
}

ChangeCountdown ScanJob::Countdown() const {
    return state_->scheduler ? state_->scheduler->Countdown() : ChangeCountdown{};
}

std::int64_t ScanJob::SecondsLeft() const {
    return state_->scheduler ? state_->scheduler->SecondsLeft() : 0;
}

bool ScanJob::IsCounting() const {
    return state_->scheduler && state_->scheduler->IsCounting();
}

bool ScanJob::IsScanning() const {
    return state_->scanning.load();
}

std::optional<FolderWatcher::Counts> ScanJob::WatchCounts() const {
    if (!state_->watch) {
        return std::nullopt;
    }
    return state_->watch->Count();
}

bool ScanJob::WaitForEndedJobs(WorkerThread::Deadline deadline) {
    return WorkerThread::WaitForAll(deadline);
}

} // namespace zarvo
