// A shared object without the plug-in entry points, for the loader's error paths.
extern "C" int LxNotAPluginAnswer() { return 42; }
