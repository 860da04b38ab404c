// xlhost: a test host that plays Excel for the add-in. See cli.h for the command line.
#include "tools/xlhost/cli.h"

int main(int argc, char** argv) { return xlhost::RunCli(argc, argv); }
