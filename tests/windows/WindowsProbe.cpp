/*
 * Reads what Windows itself reports about the plug-in module through Win32. versionStrings loads
 * the whole version resource, takes the first language and code page it declares, and queries five
 * named strings under that block. grabScreen copies a screen rectangle from the desktop's device
 * context into a 32-bit bitmap section and turns its pixels into an opaque JUCE image.
 */
#ifndef NOMINMAX
 #define NOMINMAX
#endif
#ifndef WIN32_LEAN_AND_MEAN
 #define WIN32_LEAN_AND_MEAN
#endif
#include <windows.h>

#include "windows/WindowsProbe.h"

#include <vector>

namespace kiv::windows
{
    juce::StringPairArray versionStrings (const juce::File& module)
    {
        juce::StringPairArray result;
        const auto path = module.getFullPathName();
        DWORD handle = 0;
        const auto size = GetFileVersionInfoSizeW (path.toWideCharPointer(), &handle);
        if (size == 0)
            return result;

        std::vector<char> data (size);
        if (! GetFileVersionInfoW (path.toWideCharPointer(), 0, size, data.data()))
            return result;

        struct Translation { WORD language, codePage; };
        Translation* translations = nullptr;
        UINT length = 0;
        // Only the first language and code page pair is used; a table shorter than one pair counts
        // as no resource.
        if (! VerQueryValueW (data.data(), L"\\VarFileInfo\\Translation", (void**) &translations, &length)
            || length < sizeof (Translation))
            return result;

        // Each half is printed in hex and padded to four digits, so language 0x409 with code page
        // 0x4b0 gives \StringFileInfo\040904b0\.
        const auto block = "\\StringFileInfo\\"
                         + juce::String::toHexString ((int) translations->language).paddedLeft ('0', 4)
                         + juce::String::toHexString ((int) translations->codePage).paddedLeft ('0', 4) + "\\";

        for (const char* key : { "CompanyName", "FileDescription", "FileVersion", "ProductName", "ProductVersion" })
        {
            wchar_t* value = nullptr;
            UINT chars = 0;
            // A key that is absent or has no characters is left out of the result rather than set
            // to an empty string.
            if (VerQueryValueW (data.data(), (block + key).toWideCharPointer(), (void**) &value, &chars) && chars > 0)
                result.set (key, juce::String (value));
        }

        return result;
    }

    juce::Image grabScreen (juce::Rectangle<int> area)
    {
        // Cleared on creation, so a failed bitmap section leaves a black image of the requested
        // size.
        juce::Image result (juce::Image::RGB, area.getWidth(), area.getHeight(), true);

        auto* screen = GetDC (nullptr);
        auto* memory = CreateCompatibleDC (screen);

        BITMAPINFO info {};
        info.bmiHeader.biSize = sizeof (info.bmiHeader);
        info.bmiHeader.biWidth = area.getWidth();
        info.bmiHeader.biHeight = -area.getHeight();   // top-down rows
        info.bmiHeader.biPlanes = 1;
        info.bmiHeader.biBitCount = 32;
        info.bmiHeader.biCompression = BI_RGB;

        void* bits = nullptr;
        auto* bitmap = CreateDIBSection (memory, &info, DIB_RGB_COLORS, &bits, nullptr, 0);
        if (bitmap != nullptr && bits != nullptr)
        {
            auto* previous = SelectObject (memory, bitmap);
            BitBlt (memory, 0, 0, area.getWidth(), area.getHeight(), screen, area.getX(), area.getY(), SRCCOPY);
            // Lets GDI finish the BitBlt before the bits are read directly.
            GdiFlush();

            const auto* pixels = static_cast<const juce::uint32*> (bits);
            for (int y = 0; y < area.getHeight(); ++y)
                for (int x = 0; x < area.getWidth(); ++x)
                    result.setPixelAt (x, y, juce::Colour (0xff000000u | (pixels[y * area.getWidth() + x] & 0xffffffu)));

            SelectObject (memory, previous);
            DeleteObject (bitmap);
        }

        DeleteDC (memory);
        ReleaseDC (nullptr, screen);
        return result;
    }
}
