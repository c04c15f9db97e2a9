// libFuzzer entry: the datafile checker must survive any bytes, whichever
// datafile's rules it applies.
#include <cstddef>
#include <cstdint>

#include "datafile_check.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    static const DatafileRules rules[] = {graphics_dat_rules(), sfx_dat_rules(), menu_dat_rules()};
    for (const DatafileRules& r : rules) check_datafile_bytes(data, size, r);
    return 0;
}
