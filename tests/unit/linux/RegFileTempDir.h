#pragma once

#include "host/FileBytes.h"
#include "host/TempDir.h"

namespace zarvo::regfiletest {

// A folder of its own for one test, removed with everything in it.
using RegFileTempDir = test::TempDir;

using test::ReadWholeFile;
using test::WriteWholeFile;

} // namespace zarvo::regfiletest
