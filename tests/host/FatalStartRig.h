#pragma once

#include "common/PathText.h"
#include "common/Product.h"
#include "engine/ScanJob.h"
#include "host/FileBytes.h"
#include "host/ProgramRig.h"
#include "settings/RegData.h"
#include "ui/CMainDlg.h"
#include "ui/ControlIds.h"
#include "ui/RecordDialogWindow.h"

#include <gtest/gtest.h>

#include <filesystem>
#include <memory>
#include <string>

namespace zarvo::test {

// Starts of the program whose stored settings cannot be used: what a start
// says on standard error and the copy of the settings it keeps.
class FatalStartTest : public ::testing::Test, protected ProgramRig {
protected:
    static constexpr char KeptLine[] =
        ZARVO_PRODUCT_NAME ": the settings could not be used; a copy of them is kept as ";
    static constexpr char NotKeptLine[] =
        ZARVO_PRODUCT_NAME ": the settings could not be used and could not be copied; they are left as they are\n";

    ~FatalStartTest() override {
        dialog.reset();
        ScanJob::WaitForEndedJobs();
    }

    // Opens the main dialog as a start of the program does; nullptr when the start ended.
    RecordDialogWindow* Open(ProgramServices& with) {
        dialog = std::make_unique<CMainDlg>(with);
        return static_cast<RecordDialogWindow*>(host.CreateModeless(idd::Main, *dialog, nullptr));
    }

    // A start that ends, and what it wrote to standard error meanwhile.
    std::string FailingStart(ProgramServices& with) {
        ::testing::internal::CaptureStderr();
        RecordDialogWindow* const window = Open(with);
        std::string said = ::testing::internal::GetCapturedStderr();
        EXPECT_EQ(window, nullptr);
        return said;
    }

    // The copy named on the line a start wrote; empty when it named none.
    static std::filesystem::path KeptCopy(const std::string& said) {
        const auto at = said.find(KeptLine);
        if (at == std::string::npos) {
            return {};
        }
        const auto from = at + std::string(KeptLine).size();
        const auto end = said.find('\n', from);
        return TextToPath(FromUtf8(said.substr(from, end == std::string::npos ? end : end - from)));
    }

    // A copy's text, whichever form it has: the Linux settings file is UTF-8,
    // an export 8-bit or UTF-16 with a byte-order mark.
    static std::string TextOf(const std::filesystem::path& copy) {
        const std::string bytes = ReadWholeFile(copy);
        if (bytes.rfind("\xFF\xFE", 0) != 0) {
            return bytes;
        }
        return ToUtf8(DecodeUtf16(std::vector<std::uint8_t>(bytes.begin() + 2, bytes.end())));
    }

    std::unique_ptr<CMainDlg> dialog;
};

} // namespace zarvo::test
