#pragma once

// Xlib's default error handlers end the process on any X protocol error; the program's
// handlers log the error and go on.

namespace qtcef {

// Sets the program's X error and X I/O error handlers (again).
void installXErrorHandlers();

}  // namespace qtcef
