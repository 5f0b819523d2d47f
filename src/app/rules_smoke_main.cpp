// kadi-rules-smoke: the rulings report. Takes no arguments and reads no files.
#include <iostream>

#include "dev/rulings.h"

int main() {
	return kadi::print_rulings_report(std::cout);
}
