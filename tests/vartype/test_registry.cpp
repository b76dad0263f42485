// The registry of value types and the holder.
#include <gtest/gtest.h>

#include <cstring>
#include <memory>
#include <string>

#include "vartype/VTTypes.h"
#include "vartype/VTVector.h"
#include "vartype/Vartype.h"

namespace {

// Calling RegisterVartypes again changes nothing. The six standard names map to ids 0 to 5 in
// array order, Find inverts Name, and Create gives an object reporting that id. Ids 6 and -1 yield
// nullptr, both through the registry and through CreateVartype.
TEST(Registry, StandardTypesHaveTheirFixedIds) {
    RegisterVartypes(); // repeated start-up registration changes nothing
    CVartypeRegistry& registry = CVartypeRegistry::Instance();
    const char* names[] = {"float", "string", "identifier", "vector", "bool", "undef"};
    for (int id = 0; id < 6; ++id) {
        EXPECT_EQ(registry.Name(id), names[id]);
        EXPECT_EQ(registry.Find(names[id]), id);
        const std::unique_ptr<CVartypeIntf> v(registry.Create(id));
        ASSERT_NE(v, nullptr);
        EXPECT_EQ(v->TypeId(), id);
    }
    EXPECT_EQ(CVTFloat::s_typeId, kTypeIdFloat);
    EXPECT_EQ(CVTString::s_typeId, kTypeIdString);
    EXPECT_EQ(CVTIdentifier::s_typeId, kTypeIdIdentifier);
    EXPECT_EQ(CVTVector::s_typeId, kTypeIdVector);
    EXPECT_EQ(CVTBool::s_typeId, kTypeIdBool);
    EXPECT_EQ(CVTUndef::s_typeId, kTypeIdUndef);
    EXPECT_EQ(registry.Count(), 6u);
    EXPECT_EQ(registry.Create(6), nullptr);
    EXPECT_EQ(registry.Create(-1), nullptr);
    EXPECT_EQ(CreateVartype(6), nullptr);
    EXPECT_EQ(registry.Find("Vector"), -1); // names are case-sensitive
}

TEST(Registry, DuplicateNameWarnsAndKeepsItsId) {
    CVartypeRegistry& registry = CVartypeRegistry::Instance();
    ::testing::internal::CaptureStderr();
    // The existing name prints the warning to stderr with no newline. It returns the id the name
    // already has and adds no entry, so Count stays 6.
    const int id = registry.Register("vector", &CVTVector::Make);
    EXPECT_EQ(::testing::internal::GetCapturedStderr(), "WARNING: Type 'vector' already registered");
    EXPECT_EQ(id, kTypeIdVector);
    EXPECT_EQ(registry.Count(), 6u);
}

// A registry of its own type shows the generic behaviour: empty at first,
// ids in registration order, a duplicate gets the new factory.
struct Thing {
    int kind;
};
Thing* MakeOne(void*) {
    return new Thing{1};
}
Thing* MakeTwo(void*) {
    return new Thing{2};
}
// Builds a Thing from the int that Create passes as its second argument.
Thing* MakeFromArgument(void* argument) {
    return new Thing{*static_cast<int*>(argument)};
}

// Instance returns one object per element type, so this registry is separate from the value-type
// one and starts at 0 entries. Ids follow registration order, 0 then 1. Re-registering "one" keeps
// id 0 but swaps the factory, so Create(0) makes kind 2. Create(2) is beyond the two entries and
// gives nullptr.
TEST(Registry, GenericRegistryStartsEmptyAndReplacesDuplicates) {
    auto& registry = CClassRegistry<Thing>::Instance();
    EXPECT_EQ(&registry, &CClassRegistry<Thing>::Instance());
    EXPECT_EQ(registry.Count(), 0u);
    EXPECT_EQ(registry.Create(0), nullptr);
    EXPECT_EQ(registry.Register("one", &MakeOne), 0);
    EXPECT_EQ(registry.Register("arg", &MakeFromArgument), 1);
    ::testing::internal::CaptureStderr();
    EXPECT_EQ(registry.Register("one", &MakeTwo), 0);
    EXPECT_EQ(::testing::internal::GetCapturedStderr(), "WARNING: Type 'one' already registered");
    std::unique_ptr<Thing> t(registry.Create(0));
    EXPECT_EQ(t->kind, 2);
    int argument = 42;
    std::unique_ptr<Thing> a(registry.Create(1, &argument));
    EXPECT_EQ(a->kind, 42);
    EXPECT_EQ(registry.Create(2), nullptr);
}

// ---- holder ----

TEST(Holder, EmptyHolderGivesUndef) {
    // Const Value on an empty holder yields an undef object without storing it, so the holder
    // stays empty and Held stays null. The non-const Value creates an undef object and keeps it,
    // after which Held points at it.
    CVartype holder;
    EXPECT_TRUE(holder.Empty());
    const CVartype& constHolder = holder;
    EXPECT_EQ(constHolder.Value().TypeId(), kTypeIdUndef);
    EXPECT_EQ(constHolder.Held(), nullptr);
    EXPECT_TRUE(holder.Empty()); // reading through const creates nothing
    EXPECT_EQ(holder.Value().TypeId(), kTypeIdUndef);
    EXPECT_EQ(constHolder.Held(), &holder.Value());
    EXPECT_FALSE(holder.Empty());
}

// SetType with the current id keeps the same object with its option and content. The "bin" option
// shows each element as eight binary digits with a "b" suffix. A different id replaces the object.
// The unknown id 99 leaves the holder empty.
TEST(Holder, SetTypeKeepsAValueOfTheSameType) {
    CVartype holder;
    holder.SetType(kTypeIdVector);
    CVartypeIntf* first = &holder.Value();
    ASSERT_TRUE(first->SetOption("bin"));
    ASSERT_NE(first->FromText("{1 2}"), 0u);
    holder.SetType(kTypeIdVector);
    EXPECT_EQ(&holder.Value(), first);
    EXPECT_EQ(VartypeToText(holder.Value()), "{ 00000001b 00000010b }");
    holder.SetType(kTypeIdBool);
    EXPECT_EQ(holder.Value().TypeId(), kTypeIdBool);
    holder.SetType(99); // unknown: the holder is left empty, and reads as undef
    EXPECT_TRUE(holder.Empty());
    EXPECT_EQ(holder.Value().TypeId(), kTypeIdUndef);
}

// Assign takes the source's type and raw bytes, replacing the held string: a float is 8 bytes.
// "{'c 67 34'0dh 0ah}" is 18 characters long and becomes 9 bytes, the 7 quoted characters plus 0dh
// and 0ah. Assigning the held value to itself keeps the 9 bytes.
TEST(Holder, AssignCopiesTypeAndRawBytes) {
    CVartype holder(new CVTString("text"));
    const CVTFloat source(2.5);
    holder.Assign(source);
    ASSERT_EQ(holder.Value().TypeId(), kTypeIdFloat);
    EXPECT_EQ(holder.Value().RawSize(), 8u);
    EXPECT_EQ(std::memcmp(holder.Value().RawData(), source.RawData(), 8), 0);

    CVTVector command;
    ASSERT_EQ(command.FromText("{'c 67 34'0dh 0ah}"), 18u);
    holder.Assign(command);
    EXPECT_EQ(holder.Value().TypeId(), kTypeIdVector);
    EXPECT_EQ(holder.Value().CompareRaw(command.RawData(), command.RawSize()), 0);
    EXPECT_EQ(holder.Value().RawSize(), 9u);

    holder.Assign(holder.Value()); // itself: unchanged
    EXPECT_EQ(holder.Value().RawSize(), 9u);
}

// Copy construction and copy assignment clone the value, so b sits at another address and keeps
// 'abc' after a changes to 'x'. Assigning an empty holder empties the target. Moves pass along the
// same object address. Release hands the object to the caller and leaves the holder empty.
TEST(Holder, CopiesAreDeepAndMovesTransfer) {
    CVartype a(new CVTString("abc"));
    CVartype b(a);
    ASSERT_NE(&b.Value(), &a.Value());
    EXPECT_EQ(VartypeToText(b.Value()), "'abc'");
    a.Value().SetRaw("x", 1);
    EXPECT_EQ(VartypeToText(b.Value()), "'abc'");

    CVartype c;
    c = a;
    EXPECT_EQ(VartypeToText(c.Value()), "'x'");
    CVartype empty;
    c = empty;
    EXPECT_TRUE(c.Empty());

    CVartypeIntf* held = &a.Value();
    CVartype d(std::move(a));
    EXPECT_EQ(&d.Value(), held);
    CVartype e;
    e = std::move(d);
    EXPECT_EQ(&e.Value(), held);
    std::unique_ptr<CVartypeIntf> released(e.Release());
    EXPECT_EQ(released.get(), held);
    EXPECT_TRUE(e.Empty());
}

} // namespace
