// Shared by the binding tests: a fresh folder with a non-ASCII name under TMPDIR, reached
// through the file library, and small helpers for files and texts.
#pragma once

#include "bindings/arkel/ArkelHandles.h"

#include "base/CExceptionBodyRef.h"
#include "base/TextConversion.h"

#include <gtest/gtest.h>
#include <unistd.h>

#include <filesystem>
#include <fstream>
#include <string>
#include <vector>

namespace NSBindingsTest {

namespace fs = std::filesystem;

// A name's or a path's bytes as the file library's text carries them, and back.
inline std::u16string U16(const std::string& bytes) { return NSTextPackage::PathToUnicode(bytes); }
inline std::string U8(const std::u16string& text) { return NSTextPackage::UnicodeToPath(text); }

// The target object type in the latest entry of a caught exception's body; empty for none.
inline std::string ObjectTypeOf(const std::exception& caught)
{
    const NSCorvel::CExceptionBodyEntry entry =
        NSCorvel::GetLatestEntry(NSCorvel::CExceptionBodyRef(&caught, NSCorvel::CSourceLocation()));
    for (const NSCorvel::CField& field : entry.fFields)
        if (field.fKey == NSCorvel::FieldKeyTargetObjectType() && field.fValue.IsShortName())
            return field.fValue.GetShortName().GetName();
    return "";
}

inline std::string ReadBytes(const fs::path& path)
{
    std::ifstream in(path, std::ios::binary);
    return std::string(std::istreambuf_iterator<char>(in), {});
}

inline void WriteBytes(const fs::path& path, const std::string& bytes)
{
    std::ofstream out(path, std::ios::binary);
    out.write(bytes.data(), std::streamsize(bytes.size()));
}

class CFolderTest : public testing::Test
{
protected:
    void SetUp() override
    {
        static int counter = 0;
        fPath = fs::temp_directory_path() /
                ("Bindungen-\xC3\xBC\xE2\x99\xAA-" + std::to_string(getpid()) + "-" + std::to_string(++counter));
        fs::create_directories(fPath);
        fFolder = NSArkelSupport::CreateDirSpecFromWinPath(U16(fPath.string() + "/"));
    }
    void TearDown() override
    {
        fFolder.reset();
        std::error_code error;
        fs::remove_all(fPath, error);
    }

    NSArkelSupport::TFileSpecPtr MakeFile(const std::string& name, const std::string& bytes)
    {
        WriteBytes(fPath / name, bytes);
        return NSArkelSupport::GetChildFile(fFolder.get(), U16(name));
    }

    fs::path fPath;
    NSArkelSupport::TDirSpecPtr fFolder;
};

} // namespace NSBindingsTest
