// The map tree file read from the fuzzer's bytes: refused with the read
// error or the missing-node error, or loaded with its order pointing at its
// own nodes and a written form that reads back the same.
#include "FuzzCheck.h"
#include "data/QD_MapTree.h"

namespace {

bool Load(TQorMapTree& tree, TStream& stream) {
    try {
        tree.LoadTree(stream);
        return true;
    } catch (const Exception&) {
        if (!tree.TreeOrder.empty() && tree.Count() == 0) FuzzFail("order kept without nodes");
        return false;
    }
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    TQorMapTree tree;
    TBytesStream in(data, size);
    if (!Load(tree, in)) return 0;
    for (TQorMapTreeItem* node : tree.TreeOrder) {
        if (tree.FindItem(node->Id) != node) FuzzFail("order entry is not a node of the tree");
    }
    TMemoryStream once, twice, thrice;
    tree.SaveTree(once);
    TQorMapTree second, third;
    once.SetPosition(0);
    if (!Load(second, once)) FuzzFail("written tree does not load");
    second.SaveTree(twice);
    twice.SetPosition(0);
    if (!Load(third, twice)) FuzzFail("written tree does not load");
    third.SaveTree(thrice);
    if (twice.Bytes() != thrice.Bytes()) FuzzFail("written form does not read back the same");
    return 0;
}
