// zrl-sample: writes the sample board's binary files, or installs its record
// into a copy of zrl (scripts/run-door.sh).
#include "finder/sample_board.h"

int main(int argc, char** argv) { return zr::finder::SampleBoardMain(argc, argv); }
