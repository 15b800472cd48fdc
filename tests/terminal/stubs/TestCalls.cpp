// A library of two calls, for the loader's tests.
extern "C" int TestOne() { return 1; }
extern "C" int TestTwo() { return 2; }
