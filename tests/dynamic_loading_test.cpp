// Loads the built libraries as a caller would, by file name at run time,
// and checks that each library's K408_DO reaches its own byte order when
// both are loaded into one process.
#include <dlfcn.h>

#include "sim_fixture.h"

#if !defined(K406_LIBRARY_PATH) || !defined(K408_LIBRARY_PATH)
#error "the library paths must be defined"
#endif

namespace {

class DynamicLoading : public SimulatedCard {
protected:
    void TearDown() override {
        for (void* h : handles_) dlclose(h);
    }
    void* open(const char* path) {
        void* h = dlopen(path, RTLD_NOW | RTLD_LOCAL);
        if (h) handles_.push_back(h);
        return h;
    }
    std::vector<void*> handles_;
};

TEST_F(DynamicLoading, EachLibraryKeepsItsOwnK408Digital) {
    void* dual = open(K406_LIBRARY_PATH);
    void* legacy = open(K408_LIBRARY_PATH);
    ASSERT_TRUE(dual && legacy) << dlerror();
    using Do = void (*)(PortAddress, OutputWord);
    using Version = uint16_t (*)();
    const auto dual_do = reinterpret_cast<Do>(dlvsym(dual, "K408_DO", "K406_X"));
    const auto legacy_do = reinterpret_cast<Do>(dlvsym(legacy, "K408_DO", "K408"));
    const auto dual_version = reinterpret_cast<Version>(dlsym(dual, "K406_GetDLLVersion"));
    const auto legacy_version = reinterpret_cast<Version>(dlsym(legacy, "K408_Get_DLL_Version"));
    ASSERT_TRUE(dual_do && legacy_do && dual_version && legacy_version);
    EXPECT_NE(reinterpret_cast<void*>(dual_do), reinterpret_cast<void*>(legacy_do));
    EXPECT_EQ(dual_version(), 0x0200);
    EXPECT_EQ(legacy_version(), 0x0102);

    dual_do(0x2C0, 0x1234);
    legacy_do(0x2C0, 0x1234);
    EXPECT_EQ(accesses(), (std::vector<Access>{W(0x2D0, 0x34), W(0x2D1, 0x12), W(0x2D0, 0x12),
                                               W(0x2D1, 0x34)}));
    // No entry point of the other library's version node leaks across.
    EXPECT_EQ(dlvsym(legacy, "K408_DO", "K406_X"), nullptr);
    EXPECT_EQ(dlsym(legacy, "K408_DaFloat"), nullptr);
}

}  // namespace
