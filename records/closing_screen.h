// The farewell that names the BBS the caller returns to; ends the program.
#pragma once

namespace records {

[[noreturn]] void showClosingScreen();

}  // namespace records
