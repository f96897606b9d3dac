#include "support/TestSupport.h"
#include "processor/StateReader.h"

#include <climits>

using kiv::test::value;

namespace
{
    using kiv::test::allIDs;
    using kiv::test::allValues;
    using kiv::test::setUnusualValues;

    juce::MemoryBlock save (PhaserProcessor& p)
    {
        juce::MemoryBlock block;
        p.getStateInformation (block);
        return block;
    }

    void restore (PhaserProcessor& p, const juce::MemoryBlock& block)
    {
        p.setStateInformation (block.getData(), (int) block.getSize());
    }

    // Restoring the blob leaves a processor with unusual settings exactly as it was, and
    // tells its listeners nothing.
    void expectRestoreChangesNothing (const juce::MemoryBlock& blob)
    {
        PhaserProcessor p;
        setUnusualValues (p);
        const auto before = save (p);
        kiv::test::ChangeRecorder recorder (p);

        restore (p, blob);

        EXPECT_EQ (save (p), before);
        EXPECT_TRUE (recorder.changes.empty());
    }

    juce::MemoryBlock blobOf (const juce::ValueTree& tree)
    {
        juce::MemoryBlock block;
        juce::MemoryOutputStream out (block, false);
        tree.writeToStream (out);
        out.flush();
        return block;
    }

    juce::ValueTree treeOf (const juce::MemoryBlock& blob)
    {
        return juce::ValueTree::readFromData (blob.getData(), blob.getSize());
    }

    juce::ValueTree paramChild (const char* id, juce::var v)
    {
        return juce::ValueTree ("PARAM", { { "id", id }, { "value", v } });
    }


    // The child that names a parameter, matched by its id as text as the parameter state
    // matches it (a var comparison would let a numeric id of 0 match any name).
    juce::ValueTree childFor (const juce::ValueTree& tree, const juce::String& id)
    {
        for (const auto& child : tree)
            if (child["id"].toString() == id)
                return child;
        return {};
    }

    void expectValuesNear (PhaserProcessor& p, std::map<juce::String, float> expected)
    {
        for (auto* id : allIDs)
            EXPECT_NEAR (p.apvts.getRawParameterValue (id)->load(), expected[id], 1.0e-4f) << id;
    }

    // Raw bytes of the value-tree stream format, for blobs no tree writer would produce.
    struct Bytes
    {
        Bytes& string (const char* s)       { out.writeString (s); return *this; }
        Bytes& count (int n)                { out.writeCompressedInt (n); return *this; }
        Bytes& byte (int b)                 { out.writeByte ((char) b); return *this; }
        Bytes& raw (std::initializer_list<int> bs) { for (auto b : bs) byte (b); return *this; }
        Bytes& repeat (int times, std::initializer_list<int> bs) { while (--times >= 0) raw (bs); return *this; }
        juce::MemoryBlock block() const     { return out.getMemoryBlock(); }

        juce::MemoryOutputStream out;
    };

    // readCompressedInt's encoding of -INT_MIN: the reader negates INT_MIN to get it.
    const std::initializer_list<int> negatedIntMin = { 0x84, 0x00, 0x00, 0x00, 0x80 };
}

//==============================================================================
TEST (State, RestoringASavedStateIntoAFreshInstanceBringsBackAllSixValues)
{
    PhaserProcessor source;
    setUnusualValues (source);
    source.setCurrentProgram (4);
    setUnusualValues (source);
    const auto blob = save (source);

    // The program index is not part of the state: each instance keeps its own.
    for (const auto programBefore : { 0, 3 })
    {
        SCOPED_TRACE (programBefore);
        PhaserProcessor restored;
        if (programBefore != 0)
            restored.setCurrentProgram (programBefore);

        restore (restored, blob);

        EXPECT_EQ (allValues (restored), allValues (source));
        EXPECT_EQ (restored.getCurrentProgram(), programBefore);
        EXPECT_EQ (save (restored), blob);
    }
}

TEST (State, SavedBlobIsTheParameterTreeAndNothingElse)
{
    PhaserProcessor p;
    setUnusualValues (p);
    const auto blob = save (p);

    juce::MemoryInputStream in (blob, false);
    const auto tree = juce::ValueTree::readFromStream (in);
    EXPECT_TRUE (in.isExhausted()) << "bytes after the tree";

    EXPECT_EQ (tree.getType().toString(), "PARAMETERS");
    EXPECT_EQ (tree.getNumProperties(), 0);
    ASSERT_EQ (tree.getNumChildren(), 6);

    std::set<juce::String> ids;
    for (const auto& child : tree)
    {
        EXPECT_EQ (child.getType().toString(), "PARAM");
        ASSERT_EQ (child.getNumProperties(), 2);
        ASSERT_TRUE (child.hasProperty ("id"));
        ASSERT_TRUE (child.hasProperty ("value"));
        EXPECT_EQ (child.getNumChildren(), 0);

        const auto id = child["id"].toString();
        ids.insert (id);
        EXPECT_EQ ((float) child["value"], value (p, id)) << id;
    }

    EXPECT_EQ (ids, std::set<juce::String> (std::begin (allIDs), std::end (allIDs)));
}

TEST (State, SavingOverwritesTheHostsBlockFromItsFirstByte)
{
    PhaserProcessor p;
    setUnusualValues (p);
    const auto expected = save (p);

    for (const size_t heldBefore : { (size_t) 1, expected.getSize(), (size_t) 4096 })
    {
        juce::MemoryBlock block (heldBefore);
        block.fillWith (0xab);

        p.getStateInformation (block);

        EXPECT_EQ (block, expected) << heldBefore << " bytes held before";
    }
}

//==============================================================================
// Bytes that hold no tree: nothing changes, not even the stored tree's shape.
TEST (State, BytesWithoutATreeAreIgnored)
{
    PhaserProcessor reference;
    setUnusualValues (reference);
    auto blobWithZeroFirstByte = save (reference);
    blobWithZeroFirstByte[0] = 0;
    const char zero = 0;

    const struct { const char* name; const void* data; int size; } cases[] = {
        { "zero bytes", &zero, 0 },
        { "null pointer", nullptr, 0 },
        { "null pointer with a size", nullptr, 16 },
        { "negative size", &zero, -1 },
        { "a single zero byte", &zero, 1 },
        { "a saved state whose first byte is zero", blobWithZeroFirstByte.getData(), (int) blobWithZeroFirstByte.getSize() },
    };

    for (const auto& c : cases)
    {
        SCOPED_TRACE (c.name);
        PhaserProcessor p;
        setUnusualValues (p);
        p.setCurrentProgram (2);
        const auto valuesBefore = allValues (p);
        const auto blobBefore = save (p);
        kiv::test::ChangeRecorder recorder (p);

        p.setStateInformation (c.data, c.size);

        EXPECT_EQ (allValues (p), valuesBefore);
        EXPECT_EQ (save (p), blobBefore);
        EXPECT_EQ (p.getCurrentProgram(), 2);
        EXPECT_TRUE (recorder.changes.empty());
    }
}

TEST (State, TreeOfAnotherTypeIsAcceptedAndSavedUnderItsType)
{
    PhaserProcessor p;
    setUnusualValues (p);
    juce::ValueTree foreign ("SomethingElse");
    foreign.appendChild (paramChild (ParamIDs::rate, 2.0f), nullptr);
    foreign.appendChild (paramChild (ParamIDs::depth, 10.0f), nullptr);

    restore (p, blobOf (foreign));

    EXPECT_FLOAT_EQ (value (p, ParamIDs::rate), 2.0f);
    EXPECT_FLOAT_EQ (value (p, ParamIDs::depth), 10.0f);
    EXPECT_FLOAT_EQ (value (p, ParamIDs::mix), 88.8f);

    const auto saved = treeOf (save (p));
    EXPECT_EQ (saved.getType().toString(), "SomethingElse");
    EXPECT_EQ (saved.getNumChildren(), 6);
}

// A parameter that no child names keeps its exact value, unannounced, and the next save
// holds a child for it again.
TEST (State, ParameterTheTreeDoesNotNameKeepsItsValue)
{
    juce::ValueTree onlyDepth ("PARAMETERS");
    onlyDepth.appendChild (paramChild (ParamIDs::depth, 10.0f), nullptr);

    // The parameter state matches children by their id as text; a numeric id that merely
    // compares equal to "rate" as a var names nothing.
    juce::ValueTree numericID ("PARAMETERS");
    numericID.appendChild (paramChild (ParamIDs::depth, 10.0f), nullptr);
    numericID.appendChild (juce::ValueTree ("PARAM", { { "id", 0.0 }, { "value", 7.0f } }), nullptr);

    const struct { const char* name; juce::ValueTree tree; bool unusualValues; } cases[] = {
        { "a tree naming depth only", onlyDepth, true },
        { "the same into a fresh instance", onlyDepth, false },
        { "a child with a numeric id", numericID, true },
    };

    for (const auto& c : cases)
    {
        SCOPED_TRACE (c.name);
        PhaserProcessor p;
        if (c.unusualValues)
            setUnusualValues (p);
        auto expected = allValues (p);
        expected[ParamIDs::depth] = 10.0f;
        kiv::test::ChangeRecorder recorder (p);

        restore (p, blobOf (c.tree));

        EXPECT_EQ (allValues (p), expected);
        ASSERT_EQ (recorder.changes.size(), 1u) << "only depth changes";
        EXPECT_EQ (recorder.changes[0].index, kiv::test::param (p, ParamIDs::depth).getParameterIndex());

        const auto saved = treeOf (save (p));
        for (auto* id : allIDs)
            EXPECT_EQ ((float) childFor (saved, id)["value"], expected[id]) << id;
    }
}

TEST (State, ChildWithoutAValueResetsItsParameterToTheDefault)
{
    PhaserProcessor p;
    setUnusualValues (p);
    auto expected = allValues (p);
    juce::ValueTree tree ("PARAMETERS");
    for (auto* id : allIDs)
        tree.appendChild (paramChild (id, expected[id]), nullptr);
    tree.getChildWithProperty ("id", ParamIDs::mix).removeProperty ("value", nullptr);
    tree.getChildWithProperty ("id", ParamIDs::bypass).removeProperty ("value", nullptr);
    expected[ParamIDs::mix] = 50.0f;
    expected[ParamIDs::bypass] = 0.0f;

    restore (p, blobOf (tree));

    EXPECT_EQ (allValues (p), expected);
}

// Values of other var types are read as numbers and clamped into range; a value that is not
// a number at all counts as missing, so the parameter takes its default.
TEST (State, ValuesOfAnyTypeEndInsideTheParametersRange)
{
    const double nan = std::numeric_limits<double>::quiet_NaN();
    const double inf = std::numeric_limits<double>::infinity();

    const struct { const char* id; juce::var stored; float expected; } cases[] = {
        { ParamIDs::mix, "12.5", 12.5f },
        { ParamIDs::stages, 3, 3.0f },
        { ParamIDs::stages, (juce::int64) 6, 6.0f },
        { ParamIDs::bypass, true, 1.0f },
        { ParamIDs::rate, 1000.0, 8.0f },
        { ParamIDs::rate, -5.0, 0.05f },
        { ParamIDs::depth, inf, 100.0f },
        { ParamIDs::depth, -inf, 0.0f },
        { ParamIDs::rate, nan, 0.5f },
        { ParamIDs::stages, nan, 4.0f },
        { ParamIDs::mix, "nan", 50.0f },
        { ParamIDs::mix, "not a number", 0.0f },
        { ParamIDs::feedback, juce::var (juce::Array<juce::var> { 1, 2 }), 0.0f },
    };

    for (const auto& c : cases)
    {
        SCOPED_TRACE ((juce::String (c.id) + " = " + c.stored.toString()).toStdString());
        PhaserProcessor p;
        setUnusualValues (p);
        auto expected = allValues (p);
        expected[c.id] = c.expected;
        juce::ValueTree tree ("PARAMETERS");
        tree.appendChild (paramChild (c.id, c.stored), nullptr);

        restore (p, blobOf (tree));

        expectValuesNear (p, expected);

        auto buffer = kiv::test::noise (2, 256);
        p.setPlayConfigDetails (2, 2, 48000.0, 256);
        p.prepareToPlay (48000.0, 256);
        kiv::test::processInBlocks (p, buffer, 256);
        EXPECT_TRUE (std::isfinite (buffer.getMagnitude (0, 256)));
    }
}

//==============================================================================
namespace
{
    juce::ValueTree nestedTrees (int levels)
    {
        juce::ValueTree root ("PARAMETERS");
        auto leaf = root;
        for (int i = 1; i < levels; ++i)
        {
            juce::ValueTree child ("N");
            leaf.appendChild (child, nullptr);
            leaf = child;
        }
        return root;
    }

    juce::var nestedArrays (int levels)
    {
        juce::var v (1);
        for (int i = 0; i < levels; ++i)
            v = juce::Array<juce::var> { v };
        return v;
    }

    // A state as JUCE writes it with everything a foreign writer might add: every var type on
    // the root and on the children, extra children of other types, grandchildren.
    juce::ValueTree richTree()
    {
        juce::MemoryBlock binary (100);
        binary.fillWith (0x5a);

        juce::ValueTree tree ("PARAMETERS", {
            { "int", 42 }, { "int64", (juce::int64) 1 << 40 }, { "double", 1.5 }, { "true", true }, { "false", false },
            { "string", "text" }, { "emptyString", "" }, { "binary", binary }, { "emptyBinary", juce::MemoryBlock() },
            { "array", juce::Array<juce::var> { 1, "two", 3.0, juce::Array<juce::var> { binary } } },
            { "emptyArray", juce::Array<juce::var>() }, { "void", juce::var() }, { "undefined", juce::var::undefined() } });

        tree.appendChild (juce::ValueTree ("PARAM", { { "id", ParamIDs::rate }, { "value", 1.25f }, { "note", "extra" } }), nullptr);
        tree.appendChild (paramChild (ParamIDs::stages, 6), nullptr);
        auto other = juce::ValueTree ("Other", { { "x", 1 } });
        other.appendChild (juce::ValueTree ("Grandchild", { { "array", juce::Array<juce::var> { 1, 2 } } }), nullptr);
        tree.appendChild (other, nullptr);
        return tree;
    }
}

namespace
{
    juce::ValueTree nonAsciiNames()
    {
        const auto utf8 = [] (const char* s) { return juce::String (juce::CharPointer_UTF8 (s)); };
        juce::ValueTree tree (utf8 ("Gr\xc3\xb6\xc3\x9f" "e"));
        tree.setProperty (juce::Identifier (utf8 ("\xe9\x9f\xb3\xe9\x87\x8f")), utf8 ("\xf0\x9f\x8e\x9b"), nullptr);
        tree.appendChild (juce::ValueTree (utf8 ("\xf0\x9f\x8e\x9b")), nullptr);
        return tree;
    }
}

namespace
{
    struct BlobCase
    {
        const char* name;
        juce::MemoryBlock blob;
    };

    std::vector<BlobCase> acceptedCases()
    {
        auto withTrailingBytes = blobOf (richTree());
        withTrailingBytes.append ("trailing", 8);

        // Root, children and their properties make up exactly the names allowed.
        juce::ValueTree manyNames ("PARAMETERS");
        for (int i = 0; i < (StateReader::maxNames - 1) / 2; ++i)
            manyNames.appendChild (juce::ValueTree ("C" + juce::String (i), { { "p" + juce::String (i), i } }), nullptr);

        return {
            { "a saved state", [] { PhaserProcessor p; return save (p); }() },
            { "every var type, extra children and grandchildren", blobOf (richTree()) },
            { "the same, with bytes after it", withTrailingBytes },
            { "trees nested to the limit", blobOf (nestedTrees (StateReader::maxNesting)) },
            { "arrays nested to the limit", blobOf (juce::ValueTree ("PARAMETERS", { { "a", nestedArrays (StateReader::maxNesting - 1) } })) },
            { "as many trees and properties as allowed", blobOf (manyNames) },
            { "a root with no properties or children", blobOf (juce::ValueTree ("PARAMETERS")) },
            { "names outside ASCII", blobOf (nonAsciiNames()) },
            { "a string value that is not well-formed UTF-8",
              Bytes().string ("PARAMETERS").count (1).string ("s").count (4).byte (5).raw ({ 0xe0, 0x80, 0 }).count (0).block() },
        };
    }
}

// Blobs JUCE writes, however unusual, read exactly as JUCE's own reader reads them.
TEST (StateReader, AcceptsEverythingTheTreeWriterProduces)
{
    for (const auto& c : acceptedCases())
    {
        SCOPED_TRACE (c.name);
        EXPECT_EQ (StateReader::check (c.blob.getData(), c.blob.getSize()), StateReader::Verdict::safe);

        const auto read = StateReader::read (c.blob.getData(), c.blob.getSize());
        const auto expected = treeOf (c.blob);
        ASSERT_TRUE (read.isValid());
        EXPECT_EQ (blobOf (read), blobOf (expected));
    }
}

TEST (State, ForeignContentAroundTheParametersStillLoads)
{
    PhaserProcessor p;
    setUnusualValues (p);
    auto expected = allValues (p);
    expected[ParamIDs::rate] = 1.25f;
    expected[ParamIDs::stages] = 6.0f;

    restore (p, blobOf (richTree()));

    expectValuesNear (p, expected);
    const auto saved = treeOf (save (p));
    EXPECT_EQ (saved["string"].toString(), "text");
    EXPECT_TRUE (saved.getChildWithName ("Other").getChildWithName ("Grandchild").isValid());
}

//==============================================================================
// A project file cut short by a full disk or a failed copy: JUCE's reader would take the
// missing bytes for zeros and load made-up values. Cut at every length, a state changes
// nothing, wherever the cut falls (a name, a value of any type, a count, between children).
TEST (State, StateCutShortAtAnyByteChangesNothing)
{
    PhaserProcessor source;
    source.setCurrentProgram (1);
    kiv::test::set (source, ParamIDs::rate, 1.7f);
    kiv::test::set (source, ParamIDs::depth, 33.0f);
    kiv::test::set (source, ParamIDs::feedback, 55.0f);
    kiv::test::set (source, ParamIDs::stages, 3.0f);
    kiv::test::set (source, ParamIDs::mix, 66.0f);
    kiv::test::set (source, ParamIDs::bypass, 1.0f);

    const BlobCase cases[] = {
        { "a saved state", save (source) },
        { "every var type, extra children and grandchildren", blobOf (richTree()) },
    };

    for (const auto& c : cases)
    {
        for (size_t length = 1; length < c.blob.getSize(); ++length)
        {
            SCOPED_TRACE (juce::String (c.name) + ", cut to " + juce::String (length) + " bytes");
            EXPECT_EQ (StateReader::check (c.blob.getData(), length), StateReader::Verdict::rejected);

            juce::MemoryBlock cut (c.blob.getData(), length);
            expectRestoreChangesNothing (cut);
        }
    }
}

//==============================================================================
// Blobs whose counts, sizes or nesting would make JUCE's reader allocate gigabytes, spin for
// minutes or overflow the stack: refused before the reader sees them, and nothing changes.
namespace
{
    juce::MemoryBlock fromHex (const char* hex)
    {
        juce::MemoryBlock block;
        block.loadFromHexString (hex);
        return block;
    }

    const struct { const char* name; const char* hex; } fuzzerFindings[] = {
        // A property named twice in one tree, both times an empty binary block: reading it
        // compared the two blocks through memcmp with null pointers (undefined behaviour).
        { "fuzzer: empty binary property named twice",
          "504152414d4554455253000001b502504152414d000102696400015a5a5a5a5a5a6172726179000062696e61727901210701030501"
          "010100000001050574776f00010e0701010109084152414d4554455253000001b502504152414d000102696400015a5a5a5a5a5a61"
          "72726179000062696e61727901210701030501010100000001050574776f00010e0701010109085a5a5a5a5a3f6e6f657874006269"
          "6e617279000101085a5a5a5a5a5a5a5a6172726179000062696e61727901210701030501010100000001050574776f005a5a5a5a5a"
          "3f6e6f6578740062696e617279000101085a5a5a5a5a5a5a5a6172726179000062696e61727901210701030501010100000001050574"
          "776f00010e070725" },
    };

    std::vector<BlobCase> hostileCases()
    {
        std::vector<BlobCase> cases;
        const auto add = [&] (const char* name, const Bytes& bytes) { cases.push_back ({ name, bytes.block() }); };

        add ("binary var of 2 GB", Bytes().string ("P").count (1).string ("v").count (INT_MAX).byte (8).raw ({ 1, 2, 3 }));
        add ("binary var larger than the bytes left", Bytes().string ("P").count (1).string ("v").count (100).byte (8).repeat (90, { 0 }));
        add ("string var larger than the bytes left", Bytes().string ("P").count (1).string ("v").count (1000).byte (5).raw ({ 'a', 0 }));
        add ("unknown var type larger than the bytes left", Bytes().string ("P").count (1).string ("v").count (INT_MAX).byte (42));
        add ("property count of two billion", Bytes().string ("P").count (INT_MAX));
        add ("property count above the bytes left", Bytes().string ("P").count (20).repeat (3, { 'a', 0, 0 }).count (0));
        add ("child count of two billion", Bytes().string ("P").count (0).count (INT_MAX).string ("C").count (0).count (0));
        add ("array count of two billion", Bytes().string ("P").count (1).string ("v").count (6).byte (7).count (INT_MAX));
        add ("property count negating INT_MIN", Bytes().string ("P").raw (negatedIntMin));
        add ("child count negating INT_MIN", Bytes().string ("P").count (0).raw (negatedIntMin));
        add ("var size negating INT_MIN", Bytes().string ("P").count (1).string ("v").raw (negatedIntMin).byte (1));
        add ("array count negating INT_MIN", Bytes().string ("P").count (1).string ("v").count (6).byte (7).raw (negatedIntMin));

        // Each count fits the bytes left, but together they ask for twice the blob: the outer
        // array spins on an exhausted stream after the inner one has used up the bytes.
        add ("counts that together exceed the blob",
             Bytes().string ("P").count (1).string ("v").count (1).byte (7).count (390)
                    .count (1).byte (7).count (390).repeat (390, { 0 }));

        Bytes deepTrees;
        deepTrees.string ("PARAMETERS").count (0).count (1);
        deepTrees.repeat (200000, { 'N', 0, 0, 1, 1 });
        add ("trees nested 200000 deep", deepTrees);

        Bytes deepArrays;
        deepArrays.string ("PARAMETERS").count (1).string ("v");
        deepArrays.repeat (200000, { 1, 1, 7, 1, 1 });
        add ("arrays nested 200000 deep", deepArrays);

        juce::ValueTree tooManyNames ("PARAMETERS");
        for (int i = 0; i < StateReader::maxNames; ++i)
            tooManyNames.setProperty ("p" + juce::String (i), i, nullptr);
        cases.push_back ({ "one tree or property more than allowed", blobOf (tooManyNames) });

        // JUCE saves a name as its raw bytes but counts them by decoding: such a name would be
        // saved cut short (or running on past its end), desynchronising every later load.
        add ("tree type that decodes to nothing", Bytes().raw ({ 0xe0, 0 }).count (0).count (0));
        add ("property name that decodes to nothing",
             Bytes().string ("PARAMETERS").count (1).raw ({ 0xe0, 0 }).count (5).byte (1).raw ({ 1, 0, 0, 0 }).count (0));
        add ("lone continuation byte in a property name",
             Bytes().string ("PARAMETERS").count (1).raw ({ 'a', 0x80, 0 }).count (1).byte (2).count (0));
        add ("overlong encoding in a child's type",
             Bytes().string ("PARAMETERS").count (0).count (1).raw ({ 0xc1, 0x81, 0 }).count (0).count (0));

        add ("property named twice", Bytes().string ("PARAMETERS").count (2).string ("v").count (5).byte (1).raw ({ 1, 0, 0, 0 })
                                                .string ("v").count (5).byte (1).raw ({ 2, 0, 0, 0 }).count (0));
        add ("property named twice, both empty binary blocks",
             Bytes().string ("PARAMETERS").count (2).string ("b").count (1).byte (8).string ("b").count (1).byte (8).count (0));

        // Inputs the state fuzzer found, as it found them.
        for (const auto& found : fuzzerFindings)
            cases.push_back ({ found.name, fromHex (found.hex) });

        cases.push_back ({ "trees nested one past the limit", blobOf (nestedTrees (StateReader::maxNesting + 1)) });
        cases.push_back ({ "arrays nested one past the limit",
                           blobOf (juce::ValueTree ("PARAMETERS", { { "a", nestedArrays (StateReader::maxNesting) } })) });
        return cases;
    }
}

TEST (StateReader, RefusesCountsSizesAndNestingTheBytesCannotHold)
{
    for (const auto& c : hostileCases())
    {
        SCOPED_TRACE (c.name);
        EXPECT_EQ (StateReader::check (c.blob.getData(), c.blob.getSize()), StateReader::Verdict::rejected);
        EXPECT_FALSE (StateReader::read (c.blob.getData(), c.blob.getSize()).isValid());

        expectRestoreChangesNothing (c.blob);
    }
}

// Restoring adds a child (type, "id", "value") for each parameter a tree does not name, and a
// "value" to a child that has none; a restore accepts only trees that stay within the
// reader's limit once saved with those additions.
TEST (State, TreesARestoreAcceptsStillLoadOnceSavedAgain)
{
    // A tree of exactly `names` trees and properties, padded with properties on the root.
    const auto padded = [] (const juce::ValueTree& original, int names)
    {
        auto tree = original.createCopy();
        for (int i = StateReader::countNames (tree); i < names; ++i)
            tree.setProperty ("p" + juce::String (i), i, nullptr);
        return tree;
    };

    juce::ValueTree idsOnly ("PARAMETERS");
    for (auto* id : allIDs)
        idsOnly.appendChild (juce::ValueTree ("PARAM", { { "id", id } }), nullptr);

    const struct { const char* name; juce::ValueTree tree; int namesAdded; } cases[] = {
        { "a tree naming no parameter", juce::ValueTree ("Foreign"), 3 * 6 },
        { "children without values", idsOnly, 6 },
    };

    for (const auto& c : cases)
    {
        SCOPED_TRACE (c.name);
        const auto room = StateReader::maxNames - c.namesAdded;

        PhaserProcessor p;
        setUnusualValues (p);
        const auto before = save (p);
        restore (p, blobOf (padded (c.tree, room + 1)));
        EXPECT_EQ (save (p), before) << "a tree one name too large is refused";

        restore (p, blobOf (padded (c.tree, room)));
        const auto saved = save (p);
        ASSERT_NE (saved, before);
        EXPECT_EQ (StateReader::countNames (treeOf (saved)), StateReader::maxNames);

        PhaserProcessor fresh;
        restore (fresh, saved);
        EXPECT_EQ (allValues (fresh), allValues (p));
        EXPECT_EQ (save (fresh), saved);
    }
}

// Whatever a restore installs, the next save must bring back: the same values in a fresh
// instance, and the same tree.
TEST (State, WhatARestoreInstallsSavesBackIntact)
{
    auto cases = acceptedCases();
    for (auto& c : hostileCases())
        cases.push_back (std::move (c));

    for (const auto& c : cases)
    {
        SCOPED_TRACE (c.name);
        PhaserProcessor p;
        setUnusualValues (p);
        restore (p, c.blob);
        const auto saved = save (p);

        ASSERT_EQ (StateReader::check (saved.getData(), saved.getSize()), StateReader::Verdict::safe);
        PhaserProcessor fresh;
        restore (fresh, saved);
        EXPECT_EQ (allValues (fresh), allValues (p));
        EXPECT_EQ (save (fresh), blobOf (treeOf (saved)));
    }
}

// The parameter state reads each child's "id" as text, and JUCE turns a NaN double into text
// through an undefined cast: a tree holding a child with a NaN id is refused whole.
TEST (State, TreeWithANaNIdIsRefused)
{
    juce::ValueTree crafted ("PARAMETERS");
    crafted.appendChild (paramChild (ParamIDs::rate, 2.0f), nullptr);
    crafted.appendChild (juce::ValueTree ("PARAM", { { "id", std::numeric_limits<double>::quiet_NaN() }, { "value", 1.0 } }), nullptr);

    const BlobCase cases[] = {
        { "a child whose id is NaN", blobOf (crafted) },
        // Found by the state fuzzer: a foreign PARAM child whose id is a negative NaN.
        { "fuzzer: child with a NaN id",
          fromHex ("504152414d45544552530061010a6900f83f74727565002c000266616c657300010103737472696e67006578052d6578747261"
                   "6d6574092d0103504152414d0001036964000109042500000000ffffff0100f4092d0103504152414d000103696400010904"
                   "000000000000f43f6e6f746500010705657874726100057374616765730076616c75650000") },
    };

    for (const auto& c : cases)
    {
        SCOPED_TRACE (c.name);
        ASSERT_EQ (StateReader::check (c.blob.getData(), c.blob.getSize()), StateReader::Verdict::safe);
        expectRestoreChangesNothing (c.blob);
    }
}

// A child's value that is not a number (a string, an array, a block) is kept as the number the
// parameter state read from it. Otherwise, when the parameter already held that number, the
// odd value stayed in the tree, and a string that is not well-formed UTF-8 came back from the
// next save re-encoded as a different number.
TEST (State, ValuesAreSavedAsTheNumbersTheParametersTook)
{
    juce::ValueTree arrayValue ("PARAMETERS");
    arrayValue.appendChild (paramChild (ParamIDs::rate, juce::Array<juce::var> { 4.0 }), nullptr);

    const BlobCase cases[] = {
        { "a string value of one stray byte",
          Bytes().string ("PARAMETERS").count (0).count (1).string ("PARAM").count (2).string ("id").count (6).byte (5).string ("rate")
                 .string ("value").count (3).byte (5).raw ({ 0xb2, 0 }).count (0).block() },
        { "an array value", blobOf (arrayValue) },
        // Found by the state fuzzer on a processor whose rate was already at its minimum.
        { "fuzzer: stray bytes in a string value",
          fromHex ("536f6d657468696e67456c736500000102505241414d000102696400010605726174650076616c756500010a05b29b9464620109536f"
                   "010000ffffff2c006d657468696e670004000000006d657468696e6700000945") },
    };

    for (const auto& c : cases)
    {
        SCOPED_TRACE (c.name);
        PhaserProcessor p;
        setUnusualValues (p);
        kiv::test::set (p, ParamIDs::rate, 0.05f);
        save (p);   // the parameter state has written every value back: nothing is pending
        const auto before = allValues (p);

        restore (p, c.blob);
        EXPECT_EQ (allValues (p), before) << "the value reads as 0, clamped to the minimum rate";
        const auto saved = save (p);
        restore (p, saved);

        EXPECT_EQ (allValues (p), before);
        EXPECT_TRUE (childFor (treeOf (saved), ParamIDs::rate)["value"].isDouble());
    }
}
