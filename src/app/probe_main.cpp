// kadi-probe: plays a scenario file through the rules engine and checks its expectations.
#include <iostream>
#include <string>
#include <vector>

#include "app/program_help.h"
#include "dev/probe.h"

int main(int argc, char** argv) {
	namespace help = kadi::program_help;
	const std::vector<std::string> args(argv, argv + argc);
	// "--spec=PATH" is the probe's own joined form, not an unknown switch.
	kadi::Arguments words;
	for (const std::string& word : help::user_words(argc, argv)) {
		if (!word.starts_with(help::PROBE_JOINED_SPEC)) {
			words.push_back(word);
		}
	}
	const std::string usage = help::usage_line(help::PROBE_USAGE, help::program_of(argc, argv, kadi::PROBE_PROGRAM));
	if (const auto code = help::answer_help(words, {usage, help::PROBE_SWITCHES, help::PROBE_NOTES,
	                                                kadi::ValueReading::TAKES_NEXT, help::PROBE_TAG})) {
		return *code;
	}
	return kadi::run_probe(args, std::cout, std::cerr);
}
