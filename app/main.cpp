// The application's main function. SDL_main.h turns it into the platform's
// entry point (on Windows, WinMain hands over to SDL_RunApp).
#include <SDL3/SDL.h>
#include <SDL3/SDL_main.h>

#include "app/program.h"
#include "platform/allocator_settings.h"

int main(int argc, char** argv) {
  zalvern::keepFreedMemoryMapped();
  return zalvern::runProgram(argc, argv);
}
