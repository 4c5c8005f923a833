#include <iostream>
#include <string>
#include <vector>

#include "app/command_line.h"
#include "app/game_app.h"
#include "platform/engine/application.h"

// Help is answered before version, and neither starts the game. A bad command line puts the error
// and usage on stderr, leaving stdout clean; otherwise the exit status is Run's.
int main(int argc, char** argv) {
  std::vector<std::string> args(argv + 1, argv + argc);
  rl::CommandLine options;
  std::string error;
  if (!rl::ParseCommandLine(args, &options, &error)) {
    std::cerr << "ridgeline: " << error << "\n\n" << rl::UsageText();
    return 64;
  }
  if (options.help) {
    std::cout << rl::UsageText();
    return 0;
  }
  if (options.version) {
    std::cout << "ridgeline " << rl::Application::version() << "\n";
    return 0;
  }
  return rl::GameApp(std::move(options)).Run();
}
