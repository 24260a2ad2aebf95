#pragma once
// Raw binary file access at explicit positions, used by the screen-set and profile files: each
// read or write names its offset, and the *Variable forms advance a running offset. A handle
// remembers its own file size; a read that would run past it is an error, never a short read.

#include <cstdint>
#include <functional>
#include <stdexcept>
#include <string>
#include <string_view>
#include <vector>

// Raised by the reads and writes below; the message names the fault.
class EFileError : public std::runtime_error {
  public:
    using std::runtime_error::runtime_error;
};

// An open file and the size it has as far as this handle knows (grown by its own writes).
class TFileHandle {
  public:
    TFileHandle() = default;
    ~TFileHandle();
    TFileHandle(TFileHandle&& other) noexcept;
    TFileHandle& operator=(TFileHandle&& other) noexcept;
    TFileHandle(const TFileHandle&) = delete;
    TFileHandle& operator=(const TFileHandle&) = delete;

    bool IsOpen() const { return m_Fd >= 0; }
    int64_t Size() const { return m_Size; }
    void Close();

  private:
    friend bool OpenFichier(std::string_view, TFileHandle&, int64_t&);
    friend bool OpenFichierRead(std::string_view, TFileHandle&, int64_t&);
    friend void ReadFichier(void*, TFileHandle&, int64_t, int64_t);
    friend void WriteFichier(const void*, TFileHandle&, int64_t, int64_t);
    int m_Fd = -1;
    int64_t m_Size = 0;
};

// Backslashes of a stored name become the system's separators.
std::string ToNativePath(std::string_view filename);

// Creates or truncates `filename` for reading and writing; `longueur` := its size (0 on failure).
bool OpenFichier(std::string_view filename, TFileHandle& handle, int64_t& longueur);
// Opens an existing file for reading only; `longueur` := its size (0 on failure).
bool OpenFichierRead(std::string_view filename, TFileHandle& handle, int64_t& longueur);
void CloseFichier(TFileHandle& handle);

// Reads `nombre` bytes at `position`. Throws EFileError("Error reading out of EOF") when they are
// not all inside the file; reading nothing at or before the end is allowed.
void ReadFichier(void* PointerDest, TFileHandle& handle, int64_t position, int64_t nombre);
// Writes `count` bytes at `position`; throws EFileError when the system writes fewer.
void WriteFichier(const void* source, TFileHandle& handle, int64_t position, int64_t count);
void WriteVariable(const void* source, TFileHandle& handle, int64_t& position, int64_t size);
void ReadVariable(void* dest, TFileHandle& handle, int64_t& position, int64_t size);

// A 4-byte little-endian count, then one 256-byte record per item: a length byte and up to 255
// characters, zero-filled. Longer items are cut to 255 characters.
void EncodeStringList(const std::vector<std::string>& list, TFileHandle& handle, int64_t& position);
// Reads that layout back, appending to `list`; a count that the file cannot hold is an error.
void DecodeStringList(std::vector<std::string>& list, TFileHandle& handle, int64_t& position);

// Clears `list` and fills it with the pieces of `text` between the delimiters.
void SplitString(char delimiter, std::string_view text, std::vector<std::string>& list);

// Turns a content name into a readable file (the data archive installs its resolver at start-up;
// until then names are used as they are). Returns "" when nothing of that name exists.
using TFileSourceResolver = std::function<std::string(const std::string& name)>;
void SetFileSourceResolver(TFileSourceResolver vResolver);
// The readable file for a content name through the installed resolver ("" when none).
std::string ResolveFileSource(const std::string& name);

// Copies the content named `sourceFile` whole into a newly created `destFile`.
bool FileCopy(const std::string& sourceFile, const std::string& destFile);

// Resident memory of the process and physical memory of the machine, in bytes.
uint64_t getUsedRAM();
uint64_t getTotalRAM();
