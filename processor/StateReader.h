#pragma once

#include <juce_data_structures/juce_data_structures.h>

// Reads a saved parameter tree from the host's bytes, refusing blobs that would make JUCE's
// value-tree reader allocate, loop or recurse far beyond what the bytes can hold, or that
// hold a tree JUCE could not save back intact.
//
// ValueTree::readFromStream trusts the counts and sizes in the stream: a handful of bytes can
// ask for a 2 GB block, a property count of two billion spins long after the data has run
// out, and deep nesting recurses until the stack overflows. It also reads past the end of a
// blob that was cut short as if zeros followed, and loads what it made of them. The check
// below walks the bytes exactly as that reader will, without building anything, and stops
// such a blob before the reader sees it. Anything JUCE writes from a tree of well-formed
// names passes unchanged.
namespace StateReader
{
    // Trees and arrays open at once, counting the root; our own state needs two.
    inline constexpr int maxNesting = 64;

    // Trees and named properties in one blob; our own state has 19. JUCE interns every name
    // in a global sorted pool and finds each property by a linear search, so reading grows
    // with the square of this number: 10000 take milliseconds, 100000 take seconds.
    inline constexpr int maxNames = 10000;

    enum class Verdict
    {
        safe,       // the reader will stay within the limits (its result may still be an invalid tree)
        rejected    // bytes that end before the tree does, a count, size or nesting depth the
                    // bytes cannot back up, too many names, a name that is not well-formed
                    // UTF-8, or a property named twice in a tree
    };

    // Walks the bytes as ValueTree::readFromStream would and judges them.
    Verdict check (const void* data, size_t numBytes);

    // The tree in the bytes, or an invalid tree when there is none or check() rejects them.
    juce::ValueTree read (const void* data, size_t numBytes);

    // The trees and properties in a tree, counted as check() counts them in the bytes.
    int countNames (const juce::ValueTree& tree);
}
