// kadi-rules-smoke: the rulings report. Takes no switches and reads no files.
#include <iostream>

#include "app/program_help.h"
#include "dev/rulings.h"

int main(int argc, char** argv) {
	namespace help = kadi::program_help;
	const std::string usage = help::usage_line(help::RULES_USAGE, help::program_of(argc, argv, "kadi-rules-smoke"));
	if (const auto code = help::answer_help(help::user_words(argc, argv),
	                                        {usage, {}, help::RULES_NOTES, kadi::ValueReading::TAKES_NEXT, help::RULES_TAG})) {
		return *code;
	}
	return kadi::print_rulings_report(std::cout);
}
