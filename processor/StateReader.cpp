#include "processor/StateReader.h"

#include <cstring>
#include <optional>
#include <set>

namespace
{
    // Type markers of a var in the stream, as juce::var writes them.
    enum VarMarker
    {
        intMarker = 1,
        boolTrueMarker = 2,
        boolFalseMarker = 3,
        doubleMarker = 4,
        stringMarker = 5,
        int64Marker = 6,
        arrayMarker = 7,
        binaryMarker = 8
    };

    // Follows ValueTree::readFromStream and var::readFromStream read for read on its own
    // stream, so that its position always matches the one the real reader will have; it only
    // judges what it reads and builds nothing.
    class StreamWalker
    {
    public:
        StreamWalker (const void* data, size_t numBytes)
            : input (data, numBytes, false), itemBudget ((juce::int64) numBytes)
        {
        }

        // Returns false to reject. A tree whose type reads as empty is no tree: the reader
        // returns an invalid one and its parent stops reading children.
        bool walkTree (int depth, bool& isTree)
        {
            isTree = false;

            if (depth > StateReader::maxNesting)
                return false;

            juce::String typeName;
            const auto type = readName (typeName);

            if (! type.has_value())
                return false;

            if (! *type)
                return true;

            isTree = true;

            if (! countName())
                return false;

            int numProperties = 0;
            if (! readCount (numProperties))
                return false;

            // A negative property count ends this tree; the reader keeps what it has.
            if (numProperties < 0)
                return true;

            // JUCE never writes a name twice in one tree. The reader would compare the two
            // values, and comparing two empty binary blocks passes null to memcmp.
            std::set<juce::String> names;

            for (int i = 0; i < numProperties; ++i)
            {
                juce::String name;
                const auto isName = readName (name);

                if (! isName.has_value())
                    return false;

                if (*isName && ! (names.insert (name).second && countName() && walkVar (depth)))
                    return false;
            }

            int numChildren = 0;
            if (! readCount (numChildren))
                return false;

            for (int i = 0; i < numChildren; ++i)
            {
                bool childIsTree = false;

                if (! walkTree (depth + 1, childIsTree))
                    return false;

                if (! childIsTree)
                    break;
            }

            return true;
        }

    private:
        // A tree's type or a property's name: false when it reads as empty, nothing to reject.
        // Names are saved as their raw bytes, but with a length counted by decoding them as
        // UTF-8: a name that is not well-formed UTF-8 would be saved cut short or running
        // past its end, and every later load of that state would read garbage.
        std::optional<bool> readName (juce::String& name)
        {
            name = input.readString();

            if (name.isEmpty())
                return false;

            const auto* raw = name.toRawUTF8();
            const auto numBytes = std::strlen (raw);

            if (! juce::CharPointer_UTF8::isValidString (raw, (int) numBytes)
                || juce::CharPointer_UTF8::getBytesRequiredFor (name.getCharPointer()) != numBytes)
                return std::nullopt;

            return true;
        }

        bool countName() noexcept
        {
            return --namesLeft >= 0;
        }

        // One var held inside `depth` open trees and arrays.
        bool walkVar (int depth)
        {
            const auto numBytes = readCompressedInt();

            if (! numBytes.has_value())
                return false;

            if (*numBytes <= 0)
                return true;

            switch (input.readByte())
            {
                case intMarker:         input.skipNextBytes (4); return true;
                case int64Marker:       input.skipNextBytes (8); return true;
                case doubleMarker:      input.skipNextBytes (8); return true;
                case boolTrueMarker:    return true;
                case boolFalseMarker:   return true;

                case arrayMarker:
                {
                    if (depth + 1 > StateReader::maxNesting)
                        return false;

                    int numElements = 0;
                    if (! readCount (numElements))
                        return false;

                    for (int i = 0; i < numElements; ++i)
                        if (! walkVar (depth + 1))
                            return false;

                    return true;
                }

                // Strings and binary blocks take their size from the stream (a binary block
                // is allocated at that size before anything is read), and unknown types
                // are skipped by it.
                case stringMarker:
                case binaryMarker:
                default:
                {
                    const auto payload = (juce::int64) *numBytes - 1;

                    if (payload > input.getNumBytesRemaining())
                        return false;

                    input.skipNextBytes (payload);
                    return true;
                }
            }
        }

        // A count of properties, children or array elements. Every item takes at least one
        // byte, so a count larger than the bytes left, or counts that together exceed the
        // whole blob, can only mean that the reader would spin on an exhausted stream.
        bool readCount (int& count)
        {
            const auto value = readCompressedInt();

            if (! value.has_value())
                return false;

            count = *value;

            if (count <= 0)
                return true;

            if (count > input.getNumBytesRemaining())
                return false;

            itemBudget -= count;
            return itemBudget >= 0;
        }

        // InputStream::readCompressedInt, byte for byte. Empty when the stored value is the
        // negative of INT_MIN, which the real reader would compute with an overflow.
        std::optional<int> readCompressedInt()
        {
            const auto sizeByte = (juce::uint8) input.readByte();

            if (sizeByte == 0)
                return 0;

            const int numBytes = sizeByte & 0x7f;

            if (numBytes > 4)
                return 0;

            char bytes[4] = {};

            if (input.read (bytes, numBytes) != numBytes)
                return 0;

            const auto magnitude = juce::ByteOrder::littleEndianInt (bytes);

            if ((sizeByte & 0x80) == 0)
                return (int) magnitude;

            if (magnitude == 0x80000000u)
                return std::nullopt;

            return -(int) magnitude;
        }

        juce::MemoryInputStream input;
        juce::int64 itemBudget;
        int namesLeft = StateReader::maxNames;
    };
}

namespace StateReader
{
    Verdict check (const void* data, size_t numBytes)
    {
        if (data == nullptr)
            numBytes = 0;

        StreamWalker walker (data, numBytes);
        bool isTree = false;
        return walker.walkTree (1, isTree) ? Verdict::safe : Verdict::rejected;
    }

    juce::ValueTree read (const void* data, size_t numBytes)
    {
        if (data == nullptr || numBytes == 0 || check (data, numBytes) == Verdict::rejected)
            return {};

        juce::MemoryInputStream stream (data, numBytes, false);
        return juce::ValueTree::readFromStream (stream);
    }

    int countNames (const juce::ValueTree& tree)
    {
        auto names = 1 + tree.getNumProperties();

        for (const auto& child : tree)
            names += countNames (child);

        return names;
    }
}
