/*
 * Linux tests never run under Wine, so this always answers false.
 */
#include "host/UnderWine.h"

namespace zarvo::test {

bool UnderWine() {
    return false;
}

} // namespace zarvo::test
