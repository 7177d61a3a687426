// How long the backgrounds list takes to show a million rows on the Qt host:
// the real dialog 210 built by the Qt dialog host, its virtual list view given
// the row count, drawn once at the top and once scrolled to the last row. The
// rows are read from a BackgroundList as the backgrounds list dialog reads them.
//   list_view_fill_bench [rows] [runs]

#include "common/PathText.h"
#include "engine/BackgroundList.h"
#include "platform/DialogHost.h"
#include "platform/qt/QtDialogHost.h"
#include "ui/ControlIds.h"
#include "ui/Messages.h"

#include <QApplication>
#include <QTableView>
#include <QWidget>
#include <algorithm>
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <string>

namespace {

constexpr int ListId = zarvo::idc::BackgroundsListView;

class ListHandler : public zarvo::DialogHandler {
public:
    explicit ListHandler(const zarvo::BackgroundList& list) : list_(list) {}

    bool HandleMessage(zarvo::DialogWindow& window, const zarvo::Message& message, std::intptr_t* result) override {
        if (message.code != zarvo::msg::InitDialog) {
            return false;
        }
        window.ListViewSetColumns(ListId, {{u"#", 40}, {u"Name", 130}, {u"Path", 168}});
        window.ListViewSetRowSource(ListId, [this](int row, int column) {
            if (column == 0) {
                return zarvo::ToDecimal(row + 1);
            }
            const auto path = list_.TextAt(row);
            return !path ? zarvo::WString() : column == 1 ? zarvo::FileNameOf(*path) : *path;
        });
        *result = 1;
        return true;
    }

private:
    const zarvo::BackgroundList& list_;
};

} // namespace

int main(int argc, char** argv) {
    qputenv("QT_QPA_PLATFORM",
            qgetenv("QT_QPA_PLATFORM").isEmpty() ? QByteArray("offscreen") : qgetenv("QT_QPA_PLATFORM"));
    const int rows = argc > 1 ? std::atoi(argv[1]) : 1000000;
    const int runs = argc > 2 ? std::atoi(argv[2]) : 5;
    QApplication application(argc, argv);

    zarvo::BackgroundList list;
    const std::string folder = "/pictures/holiday/2024";
    for (int i = 0; i < rows; ++i) {
        list.Append(std::filesystem::path(folder + "/photo-" + std::to_string(i) + ".jpg"));
    }
    list.UpdateCount();
    list.FinishBuilding();

    double best = 1e9;
    for (int run = 0; run < runs; ++run) {
        zarvo::QtDialogHost host;
        ListHandler handler(list);
        zarvo::DialogWindow* window = host.CreateModeless(zarvo::idd::BackgroundsList, handler, nullptr);
        if (window == nullptr) {
            std::fprintf(stderr, "dialog 210 could not be made\n");
            return 1;
        }
        window->Show(zarvo::ShowCommand::Show);
        QTableView* view = nullptr;
        for (QWidget* top : QApplication::topLevelWidgets()) {
            if (view == nullptr) {
                view = top->findChild<QTableView*>(QString::number(ListId));
            }
        }
        if (view == nullptr) {
            std::fprintf(stderr, "no list view 1024\n");
            return 1;
        }
        QApplication::processEvents();

        const auto start = std::chrono::steady_clock::now();
        window->ListViewSetRowCount(ListId, rows);
        QApplication::processEvents();
        view->viewport()->grab(); // the first screen of rows, drawn
        view->scrollToBottom();
        QApplication::processEvents();
        view->viewport()->grab(); // the last screen of rows, drawn
        const auto elapsed = std::chrono::duration<double, std::milli>(std::chrono::steady_clock::now() - start);
        best = std::min(best, elapsed.count());
        window->Destroy();
        QApplication::processEvents();
    }
    std::printf("rows: %d\nfilling the backgrounds list and drawing its first and last screens, best of %d: %.1f ms\n",
                rows, runs, best);
    return 0;
}
