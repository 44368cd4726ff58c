// tolvenar-data: sets up reading folders for tolvenar, and makes and checks its data files.
#include <iostream>
#include <string>
#include <vector>

#include "platform/program_output.h"
#include "tolvenar_data/cli.h"
#include "tolvenar_data/programs.h"

int main(int argc, char** argv) {
  const std::vector<std::string> args(argv + (argc > 0 ? 1 : 0), argv + argc);
  // Every command's output is checked here, once: what does not reach a full disk or a closed
  // file is an error, as a file the tool cannot write is.
  platform::StandardOutput output;
  std::ostream out(&output);
  const int status = datatool::runDataTool(args, out, std::cerr, datatool::systemEnvironment());
  const bool finished = output.finish("tolvenar-data");
  // A signal that came while another program ran ends the tool once that program has ended.
  if (const int signal = datatool::endingSignal(); signal != 0) {
    datatool::endBySignal(signal);
  }
  if (!finished && status == datatool::kExitOk) {
    return datatool::kExitProblems;
  }
  return status;
}
