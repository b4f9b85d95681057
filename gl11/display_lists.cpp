// Display lists: the calls made between glNewList and glEndList kept as
// typed records (ListOp), the blocks' vertices (of a small list) kept packed
// to be drawn into the batch or (of a large one) in one static buffer with a
// vertex array per set of attributes the blocks gave, and consecutive blocks
// that draw alike merged into one draw.

#include <GLES3/gl3.h>

#include <cstring>

#include "gl11/enums.h"
#include "gl11/gl11.h"
#include "gl11/state.h"

namespace gl11 {

namespace {

// Compiles glBegin blocks and calls into records, then replays them in order. newList opens a
// list, compileBlock adds draws and attribute records to it, and endList picks its storage by
// vertex count and files it under its name. callList then runs each record's replay function, and
// draw records end up here. A batched list hands its packed vertices to the batch, while a larger
// one draws from its own buffer and vertex array.
void drawList(Context& c, const DisplayList& list, const DisplayList::Draw& d)
{
    if (list.batched) {
        batchPrimitives(c, d.kind, list.packed.data() + d.packedFirst, static_cast<size_t>(d.count), d.baked);
        return;
    }
    // Vertices still waiting in the batch come earlier in call order, so they are drawn before
    // this list's own draw.
    flush(c);
    // This must precede setModelView, which writes to c.es.program, the program that apply
    // selects.
    apply(c, c.gl.r);
    setModelView(c, c.matrices.stacks[0].back(), usesNormals(c.gl.r, texturing(c, c.gl.r)));
    bindArray(c, list.vertexArrays[d.baked]);
    // The array has the attributes missing from d.baked disabled, so the shader reads the values
    // given here instead.
    giveCurrentValues(c, d.baked);
    ::glDrawArrays(d.kind, d.first, d.count);
    ++c.draws;
    c.vertices += d.count;
}

// The record of a list's draw number `index`.
ListOp drawRecord(size_t index)
{
    ListOp op;
    op.replay = [](Context& c, const DisplayList& list, const ListOp& self) {
        const auto [i] = listop::unpack<size_t>(self);
        drawList(c, list, list.draws[i]);
    };
    // An index rather than a pointer or a copy: list.draws may reallocate as it grows, and
    // compileBlock may still raise the draw's count after this record is made.
    listop::pack(op, index);
    return op;
}

unsigned genLists(Context& c, int range)
{
    if (refuseInsideBegin(c)) return 0;
    if (range < 0) {
        setError(c, GL_INVALID_VALUE);
        return 0;
    }
    if (range == 0) return 0;
    // Names start above the highest in use, so the range is free without a search: with lists 1, 2
    // and 7 the base is 8, and the gap from 3 to 6 is not reused.
    const unsigned base = c.lists.named.empty() ? 1 : c.lists.named.rbegin()->first + 1;
    // Empty lists reserve the names, so the next glGenLists cannot hand them out again.
    for (int i = 0; i < range; ++i) c.lists.named[base + static_cast<unsigned>(i)] = std::make_unique<DisplayList>();
    return base;
}

void deleteLists(Context& c, unsigned list, int range)
{
    if (refuseInsideBegin(c)) return;
    if (range < 0) {
        setError(c, GL_INVALID_VALUE);
        return;
    }
    for (unsigned name = list; name < list + static_cast<unsigned>(range); ++name) {
        const auto found = c.lists.named.find(name);
        // Names in the range that have no list are skipped without an error.
        if (found == c.lists.named.end()) continue;
        forgetObjects(c, *found->second);
        c.lists.named.erase(found);
    }
}

void newList(Context& c, unsigned list, unsigned mode)
{
    if (refuseInsideBegin(c)) return;
    if (list == 0) {
        setError(c, GL_INVALID_VALUE);
        return;
    }
    if (mode != GL_COMPILE && mode != GL_COMPILE_AND_EXECUTE) {
        setError(c, GL_INVALID_ENUM);
        return;
    }
    if (c.lists.compiling) {
        setError(c, GL_INVALID_OPERATION);
        return;
    }
    // The list stays out of c.lists.named until endList, so an older list of the same name can
    // still be called while this one is compiled.
    c.lists.compiling = std::make_unique<DisplayList>();
    c.lists.compilingName = list;
    c.lists.compileAndExecute = mode == GL_COMPILE_AND_EXECUTE;
    // The shadow starts from the current attributes, the best known values until the list gives
    // its own.
    copy4(c.gl.color, c.lists.shadow.color);
    std::memcpy(c.lists.shadow.normal, c.gl.normal, sizeof c.lists.shadow.normal);
    std::memcpy(c.lists.shadow.texCoord, c.gl.texCoord, sizeof c.lists.shadow.texCoord);
}

void endList(Context& c)
{
    if (refuseInsideBegin(c)) return;
    if (!c.lists.compiling) {
        setError(c, GL_INVALID_OPERATION);
        return;
    }
    DisplayList& list = *c.lists.compiling;
    list.batched = list.vertices.size() <= batchedListVertices;
    if (list.batched) {
        for (DisplayList::Draw& d : list.draws) {
            // Taken before packing, so it is the offset in list.packed where this draw's data
            // begins; d.first keeps counting whole vertices.
            d.packedFirst = list.packed.size();
            packVertices(list.vertices.data() + d.first, static_cast<size_t>(d.count), d.baked, list.packed);
        }
        list.packed.shrink_to_fit();
    } else {
        ::glGenBuffers(1, &list.buffer);
        bindArrayBuffer(c, list.buffer);
        ::glBufferData(GL_ARRAY_BUFFER, static_cast<GLsizeiptr>(list.vertices.size() * sizeof(Vertex)),
                       list.vertices.data(), GL_STATIC_DRAW);
        for (unsigned baked = 0; baked < attributeSets; ++baked) {
            // list.baked has one bit per attribute set, not per attribute: blocks that gave colour
            // (1) and normal (2) have set 3 and are marked by bit 3, value 8. Sets no block used
            // get no array.
            if (!(list.baked & (1u << baked))) continue;
            ::glGenVertexArrays(1, &list.vertexArrays[baked]);
            bindArray(c, list.vertexArrays[baked]);
            // glVertexAttribPointer stores the buffer bound at that moment in the bound vertex
            // array, so both binds have to come first.
            setUpAttributes();
            if (!(baked & colorSet)) ::glDisableVertexAttribArray(colorAttribute);
            if (!(baked & normalSet)) ::glDisableVertexAttribArray(normalAttribute);
            if (!(baked & texCoordSet)) ::glDisableVertexAttribArray(texCoordAttribute);
        }
    }
    // Swapping with an empty vector gives the memory back, which clear() would not do. From here
    // on draws use list.packed or the ES buffer.
    std::vector<Vertex>().swap(list.vertices);
    // An older list of this name is deleted explicitly, because the assignment below would drop
    // its record without deleting its ES objects.
    deleteLists(c, c.lists.compilingName, 1);
    c.lists.named[c.lists.compilingName] = std::move(c.lists.compiling);
    c.lists.compilingName = 0;
    c.lists.compileAndExecute = false;
}

void callList(Context& c, unsigned list)
{
    if (refuseInsideBegin(c) || compiledOnly<callList>(c, list)) return;
    // Calls nested too deeply are ignored without an error, which also ends the recursion of a
    // list that calls itself.
    if (c.lists.executing >= maxListNesting) return;
    const auto found = c.lists.named.find(list);
    if (found == c.lists.named.end()) return;
    DisplayList* l = found->second.get();
    ++c.lists.executing;
    // Each record gets the list as well, since a draw record holds only an index into it.
    for (size_t i = 0; i < l->ops.size(); ++i) l->ops[i].replay(c, *l, l->ops[i]);
    --c.lists.executing;
}

}  // namespace

// A current attribute given outside a block while a list is compiled.
void noteAttributeOp(Context& c, unsigned attribute)
{
    ++c.lists.compiling->attributeOps;
    c.lists.compiling->attributesGiven |= attribute;
}

// A glBegin block compiled into the list: its vertices into the list's
// buffer as a draw (or the last draw extended), then the current attributes
// it leaves.
void compileBlock(Context& c, unsigned kind)
{
    DisplayList* list = c.lists.compiling.get();
    const int first = static_cast<int>(list->vertices.size());
    // The primitives are appended to the list's vertices, so the growth in size is this block's
    // count. It can be zero, in which case no draw is recorded but the attributes below still are.
    toPrimitives(c.immediate.mode, c.immediate.block, list->vertices);
    const int count = static_cast<int>(list->vertices.size()) - first;
    const unsigned baked = c.immediate.given;
    if (count > 0) {
        DisplayList::Draw* last = list->draws.empty() ? nullptr : &list->draws.back();
        // The sum test shows that only attribute records followed the last draw. Say a first block
        // gives colour and yields 6 vertices: its draw record makes ops.size() 1, its colour
        // record makes it 2 with attributeOps 1. A like block then has first 6 = 0 + 6 and 2 = 1 +
        // 1, so it only raises the count. An attribute outside the set would be read as a current
        // value by the new block alone, so it prevents the merge.
        if (last != nullptr && last->kind == kind && last->baked == baked && last->first + last->count == first &&
            list->ops.size() == list->opsAfterDraw + list->attributeOps && (list->attributesGiven & ~baked) == 0) {
            last->count += count;
        } else {
            const size_t index = list->draws.size();
            list->draws.push_back({kind, first, count, baked});
            list->ops.push_back(drawRecord(index));
            list->baked |= 1u << baked;
        }
        // Reset after a merge too, so the next block is compared with the end of the extended
        // draw.
        list->opsAfterDraw = list->ops.size();
        list->attributeOps = 0;
        list->attributesGiven = 0;
    }
    // What the block leaves current, for the calls after the list.
    CurrentAttributes last = c.lists.shadow;
    // When the list also executes, c.gl already holds what the block left; when it is only
    // compiled, the shadow does.
    if (c.lists.compileAndExecute) {
        copy4(c.gl.color, last.color);
        std::memcpy(last.normal, c.gl.normal, sizeof last.normal);
        std::memcpy(last.texCoord, c.gl.texCoord, sizeof last.texCoord);
    }
    if (c.immediate.given & colorSet)
        list->ops.push_back(record<color>(last.color[0], last.color[1], last.color[2], last.color[3]));
    if (c.immediate.given & normalSet)
        list->ops.push_back(record<normal>(last.normal[0], last.normal[1], last.normal[2]));
    if (c.immediate.given & texCoordSet)
        list->ops.push_back(record<texCoord>(last.texCoord[0], last.texCoord[1]));
    // The records just added are counted once each, or they would stop the next block from
    // merging.
    for (unsigned bit : {colorSet, normalSet, texCoordSet})
        if (c.immediate.given & bit) noteAttributeOp(c, bit);
}

void forgetObjects(Context& c, const DisplayList& list)
{
    for (unsigned vertexArray : list.vertexArrays) {
        if (vertexArray == 0) continue;
        ::glDeleteVertexArrays(1, &vertexArray);
        // ES falls back to array 0 when the bound one is deleted. The cached name must follow, or
        // bindArray would skip a needed bind if ES reuses the name.
        if (c.es.array == vertexArray) c.es.array = 0;
    }
    if (list.buffer != 0) {
        ::glDeleteBuffers(1, &list.buffer);
        if (c.es.arrayBuffer == list.buffer) c.es.arrayBuffer = 0;
    }
}

// Without a current context the entry points do nothing, and this one returns 0, the same value as
// for a failed request.
GLuint glGenLists(GLsizei range)
{
    Context* c = currentContext;
    return c ? genLists(*c, range) : 0;
}
void glNewList(GLuint list, GLenum mode) { if (Context* c = currentContext) newList(*c, list, mode); }
void glEndList() { if (Context* c = currentContext) endList(*c); }
void glCallList(GLuint list) { if (Context* c = currentContext) callList(*c, list); }
void glDeleteLists(GLuint list, GLsizei range) { if (Context* c = currentContext) deleteLists(*c, list, range); }

}  // namespace gl11
