// The font library keeps its parsed configuration for the life of the process (allocated under
// FcInitLoadConfigAndFonts when Qt first fills its font database); the leak checker reports it once
// the tests render text. Only allocations made inside that library match: a leak of ours is
// allocated from our own frames and still reported.
extern "C" const char* __lsan_default_suppressions() { return "leak:libfontconfig.so\n"; }
