// A stand-in for the calibration library that counts the calls it receives.

#define STUB_EXPORT extern "C" __attribute__((visibility("default")))

namespace {
int counts[3];
int storedRamp = 1;
} // namespace

STUB_EXPORT void _ShowCalibratorModal()
{
    ++counts[0];
}

STUB_EXPORT int _RestoreRamp()
{
    ++counts[1];
    return 0;
}

#ifndef STUB_WITHOUT_LOAD
STUB_EXPORT int _LoadLastKnownRamp()
{
    ++counts[2];
    return storedRamp;
}
#endif

// For the tests: the calls so far (show, restore, load) and whether a ramp is stored.
STUB_EXPORT int *stub_counts()
{
    return counts;
}

STUB_EXPORT void stub_set_stored(int stored)
{
    storedRamp = stored;
}
