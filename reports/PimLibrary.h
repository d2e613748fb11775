#pragma once

#include <QString>

#include <cstdint>
#include <memory>
#include <span>

// The photo-matching library and its picture reader: the printer maker's libraries,
// reached through these interfaces of our own. The program installs the production
// backends, which report the libraries as absent; tests install scripted ones.

// A picture the library opened; 0 is none.
using TPimHandle = std::uintptr_t;

struct TPimSamplingInfo
{
    int height = 0;
    int width = 0;
    int lineLength = 0;
};

struct TPimEnhanceInfo
{
    int height = 0;
    int width = 0;
    int outputLineLength = 0;
    int inputLineLength = 0;
};

// One method per entry point of the library, by the number it exports it under. The
// results are the library's codes (see TPIMCtrl::CheckPIMFuncRetCode).
class TPimLibrary
{
public:
    virtual ~TPimLibrary();

    // False when the library is not there: nothing else is called then.
    virtual bool available() const = 0;

    virtual int OpenPicture(const QString &path, TPimHandle *handle) = 0;                 // 1
    virtual int ClosePicture(TPimHandle handle) = 0;                                      // 2
    virtual int SetPictureMode(TPimHandle handle, int pictureMode) = 0;                   // 3
    virtual int BeginSampling(TPimHandle handle, const TPimSamplingInfo &info, int level) = 0; // 4
    virtual int SampleLine(TPimHandle handle, std::span<const std::uint8_t> line) = 0;    // 5
    virtual int EndSampling(TPimHandle handle) = 0;                                       // 6
    virtual int BeginEnhance(TPimHandle handle, const TPimEnhanceInfo &info, int level) = 0; // 7
    virtual int EnhanceLine(TPimHandle handle, std::span<const std::uint8_t> line) = 0;   // 8
    virtual int GetEnhancedLine(TPimHandle handle, std::span<std::uint8_t> line) = 0;     // 9
    virtual int EndEnhance(TPimHandle handle) = 0;                                        // 10
    virtual int GetAvailableModes(TPimHandle handle, std::uint32_t *flags) = 0;           // 23
    virtual int SetPrintMode(TPimHandle handle, int mode) = 0;                            // 25
};

// The library's reader of a JPEG file's lines (3 bytes per pixel: red, green, blue).
class TPimPictureReader
{
public:
    virtual ~TPimPictureReader();

    virtual bool available() const = 0;

    // 0 on success.
    virtual int BeginYccDecode(const QString &path, int *width, int *height) = 0;
    // Fills `line`; 0 on success; `moreLines` tells whether another line follows.
    virtual int GetYccLine(std::span<std::uint8_t> line, bool *moreLines) = 0;
    virtual void EndYccDecode() = 0;
};

// The installed backends (the production ones unless something else was installed).
TPimLibrary &pimLibrary();
TPimPictureReader &pimPictureReader();
// Install a backend and hand back the one it replaces; null reinstalls production's.
std::unique_ptr<TPimLibrary> setPimLibrary(std::unique_ptr<TPimLibrary> library);
std::unique_ptr<TPimPictureReader> setPimPictureReader(std::unique_ptr<TPimPictureReader> reader);
