/*
 * Implements TFaultyVfs as an SQLite file layer that wraps the process default. Each open file is
 * a TFile: its first part is what SQLite sees and its tail holds the default layer's own file.
 * Every I/O method passes through to the default layer, except reads and writes, which check the
 * shared g_fault first, and the mapping hooks, which always decline. The constructor copies the
 * default layer, swaps in xOpen and a larger szOsFile, and registers the copy as default. All
 * state is file-level static, so only one object can work at a time.
 */
#include "FaultyVfs.h"

#include <sqlite3.h>

#include <atomic>

namespace tw::test {

namespace {

// Atomic because the test thread changes it while any connection's thread may be reading it.
std::atomic<TFaultyVfs::Fault> g_fault{TFaultyVfs::Fault::None};
sqlite3_vfs *g_base = nullptr;
sqlite3_vfs g_vfs;
sqlite3_io_methods g_methods;

// Our file handle, with the default layer's own behind it.
struct TFile
{
    // Must come first so that the sqlite3_file pointer SQLite passes can be cast to TFile.
    sqlite3_file base;
    sqlite3_file *real;
};

sqlite3_file *real(sqlite3_file *f)
{
    return reinterpret_cast<TFile *>(f)->real;
}

int xClose(sqlite3_file *f)
{
    // The inner pMethods is null when the default layer did not open the file, and then there is
    // nothing to close.
    return real(f)->pMethods ? real(f)->pMethods->xClose(real(f)) : SQLITE_OK;
}
int xRead(sqlite3_file *f, void *buffer, int amount, sqlite3_int64 offset)
{
    if (g_fault == TFaultyVfs::Fault::Reads)
        return SQLITE_IOERR_READ;
    return real(f)->pMethods->xRead(real(f), buffer, amount, offset);
}
int xWrite(sqlite3_file *f, const void *buffer, int amount, sqlite3_int64 offset)
{
    if (g_fault == TFaultyVfs::Fault::Writes)
        return SQLITE_FULL;
    return real(f)->pMethods->xWrite(real(f), buffer, amount, offset);
}
int xTruncate(sqlite3_file *f, sqlite3_int64 size)
{
    return real(f)->pMethods->xTruncate(real(f), size);
}
int xSync(sqlite3_file *f, int flags)
{
    return real(f)->pMethods->xSync(real(f), flags);
}
int xFileSize(sqlite3_file *f, sqlite3_int64 *size)
{
    return real(f)->pMethods->xFileSize(real(f), size);
}
int xLock(sqlite3_file *f, int level)
{
    return real(f)->pMethods->xLock(real(f), level);
}
int xUnlock(sqlite3_file *f, int level)
{
    return real(f)->pMethods->xUnlock(real(f), level);
}
int xCheckReservedLock(sqlite3_file *f, int *out)
{
    return real(f)->pMethods->xCheckReservedLock(real(f), out);
}
int xFileControl(sqlite3_file *f, int op, void *arg)
{
    return real(f)->pMethods->xFileControl(real(f), op, arg);
}
int xSectorSize(sqlite3_file *f)
{
    return real(f)->pMethods->xSectorSize(real(f));
}
int xDeviceCharacteristics(sqlite3_file *f)
{
    return real(f)->pMethods->xDeviceCharacteristics(real(f));
}
int xShmMap(sqlite3_file *f, int page, int size, int extend, void volatile **out)
{
    return real(f)->pMethods->xShmMap(real(f), page, size, extend, out);
}
int xShmLock(sqlite3_file *f, int offset, int n, int flags)
{
    return real(f)->pMethods->xShmLock(real(f), offset, n, flags);
}
void xShmBarrier(sqlite3_file *f)
{
    real(f)->pMethods->xShmBarrier(real(f));
}
int xShmUnmap(sqlite3_file *f, int deleteFlag)
{
    return real(f)->pMethods->xShmUnmap(real(f), deleteFlag);
}
// A null pointer makes SQLite fall back to xRead, so even pages it could map go through the read
// fault.
int xFetch(sqlite3_file *, sqlite3_int64, int, void **out)
{
    *out = nullptr; // read through xRead
    return SQLITE_OK;
}
// Nothing was ever mapped, so there is nothing to release.
int xUnfetch(sqlite3_file *, sqlite3_int64, void *)
{
    return SQLITE_OK;
}

int xOpen(sqlite3_vfs *, sqlite3_filename name, sqlite3_file *f, int flags, int *outFlags)
{
    TFile *file = reinterpret_cast<TFile *>(f);
    // The inner file lives just after TFile in the same block, which szOsFile sizes to hold both.
    file->real = reinterpret_cast<sqlite3_file *>(file + 1);
    // Set only when the default layer opened its file, so that SQLite closes this file exactly
    // when there is an inner one to close.
    file->base.pMethods = nullptr;
    const int rc = g_base->xOpen(g_base, name, file->real, flags, outFlags);
    if (file->real->pMethods)
        file->base.pMethods = &g_methods;
    return rc;
}

} // namespace

TFaultyVfs::TFaultyVfs()
{
    g_fault = Fault::None;
    // A null name asks SQLite for the current default layer.
    g_base = sqlite3_vfs_find(nullptr);
    // Every other method, such as delete, access and randomness, stays the default layer's own.
    g_vfs = *g_base;
    g_vfs.zName = "tw-faulty";
    g_vfs.szOsFile = int(sizeof(TFile)) + g_base->szOsFile;
    g_vfs.xOpen = xOpen;
    g_vfs.pNext = nullptr;
    // Version 3, which takes every method up to xUnfetch, including the shared-memory and mapping
    // ones.
    g_methods = {3,         xClose,    xRead,       xWrite,   xTruncate,          xSync,
                 xFileSize, xLock,     xUnlock,     xCheckReservedLock, xFileControl, xSectorSize,
                 xDeviceCharacteristics, xShmMap, xShmLock, xShmBarrier, xShmUnmap, xFetch, xUnfetch};
    // The second argument 1 makes this layer the default for connections opened from now on.
    sqlite3_vfs_register(&g_vfs, 1);
}

TFaultyVfs::~TFaultyVfs()
{
    g_fault = Fault::None;
    // Connections opened meanwhile keep using it, failing nothing from now on.
    sqlite3_vfs_unregister(&g_vfs);
    // Registering the saved layer again with 1 makes it the default once more.
    sqlite3_vfs_register(g_base, 1);
}

void TFaultyVfs::setFault(Fault fault)
{
    g_fault = fault;
}

} // namespace tw::test
