#include "datafile_check.h"

// STUB: to be written
std::string check_datafile_bytes(const unsigned char*, std::size_t, const DatafileRules&) { return ""; }
std::string check_datafile(const std::string&, const DatafileRules&) { return ""; }
DatafileRules graphics_dat_rules() { return {}; }
DatafileRules sfx_dat_rules() { return {}; }
DatafileRules menu_dat_rules() { return {}; }
