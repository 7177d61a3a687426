#pragma once

namespace zarvo::test {

// Whether the Windows tests run under Wine, whose ReadDirectoryChangesW does
// not tell everything Windows tells: the changes in sub-folders that were
// there before the watch began, and a watched folder deleted while its
// handle is open. Always false on Linux.
bool UnderWine();

} // namespace zarvo::test
