#include "processor/StateReader.h"

#include <cstring>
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
    //
    // Every read must find all its bytes. The real reader takes the end of the stream for
    // zeros (an empty name, a count of 0, a value of 0) and goes on, so a blob cut short at
    // any byte would load as a smaller tree with made-up values.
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
            if (! readName (typeName))
                return false;

            if (typeName.isEmpty())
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
                if (! readName (name))
                    return false;

                // The reader skips an empty name without reading a value after it.
                if (name.isNotEmpty() && ! (names.insert (name).second && countName() && walkVar (depth)))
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
        bool hasBytes (juce::int64 count)
        {
            return count <= input.getNumBytesRemaining();
        }

        // A tree's type or a property's name, empty when it reads as empty. False when its
        // terminating zero is missing, or when it is not well-formed UTF-8: names are saved as
        // their raw bytes but with a length counted by decoding them, so such a name would be
        // saved cut short or running past its end, and every later load would read garbage.
        bool readName (juce::String& name)
        {
            const auto remaining = (size_t) input.getNumBytesRemaining();
            const auto* start = static_cast<const char*> (input.getData()) + input.getPosition();

            if (remaining == 0 || std::memchr (start, 0, remaining) == nullptr)
                return false;

            name = input.readString();

            if (name.isEmpty())
                return true;

            const auto* raw = name.toRawUTF8();
            const auto numBytes = std::strlen (raw);

            return juce::CharPointer_UTF8::isValidString (raw, (int) numBytes)
                && juce::CharPointer_UTF8::getBytesRequiredFor (name.getCharPointer()) == numBytes;
        }

        bool countName() noexcept
        {
            return --namesLeft >= 0;
        }

        bool skip (juce::int64 numBytes)
        {
            if (! hasBytes (numBytes))
                return false;

            input.skipNextBytes (numBytes);
            return true;
        }

        // One var held inside `depth` open trees and arrays.
        bool walkVar (int depth)
        {
            int numBytes = 0;
            if (! readCompressedInt (numBytes))
                return false;

            if (numBytes <= 0)
                return true;

            if (! hasBytes (1))
                return false;

            switch (input.readByte())
            {
                case intMarker:         return skip (4);
                case int64Marker:       return skip (8);
                case doubleMarker:      return skip (8);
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
                    return skip ((juce::int64) numBytes - 1);
            }
        }

        // A count of properties, children or array elements. Every item takes at least one
        // byte, so a count larger than the bytes left, or counts that together exceed the
        // whole blob, can only mean that the reader would spin on an exhausted stream.
        bool readCount (int& count)
        {
            if (! readCompressedInt (count))
                return false;

            if (count <= 0)
                return true;

            if (! hasBytes (count))
                return false;

            itemBudget -= count;
            return itemBudget >= 0;
        }

        // InputStream::readCompressedInt, byte for byte. False when its bytes are not all
        // there, or when the stored value is the negative of INT_MIN, which the real reader
        // would compute with an overflow.
        bool readCompressedInt (int& value)
        {
            value = 0;

            if (! hasBytes (1))
                return false;

            const auto sizeByte = (juce::uint8) input.readByte();
            const int numBytes = sizeByte & 0x7f;

            // The real reader takes a size byte of more than four for 0 and reads no further.
            if (sizeByte == 0 || numBytes > 4)
                return true;

            char bytes[4] = {};

            if (! hasBytes (numBytes))
                return false;

            input.read (bytes, numBytes);
            const auto magnitude = juce::ByteOrder::littleEndianInt (bytes);

            if ((sizeByte & 0x80) == 0)
            {
                value = (int) magnitude;
                return true;
            }

            if (magnitude == 0x80000000u)
                return false;

            value = -(int) magnitude;
            return true;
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
