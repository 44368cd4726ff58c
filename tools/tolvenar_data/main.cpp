// tolvenar-data: sets up reading folders for tolvenar, and makes and checks its data files.
#include <iostream>
#include <string>
#include <vector>

#include "tolvenar_data/cli.h"

int main(int argc, char** argv) {
  const std::vector<std::string> args(argv + (argc > 0 ? 1 : 0), argv + argc);
  return datatool::runDataTool(args, std::cout, std::cerr, datatool::systemEnvironment());
}
