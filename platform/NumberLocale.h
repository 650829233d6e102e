// Numbers written by the system never follow the user's locale.
#pragma once

namespace brenvox::platform {

// Sets the C library's numeric category to "C", so that printf-style formatting and strtod,
// here and in the driver library loaded into the process, always use a decimal point. Qt's
// application objects take every category from the environment when they are made (a
// German user's "0,5"), so each front end calls this right after making one.
void keepNumbersLocaleIndependent();

} // namespace brenvox::platform
