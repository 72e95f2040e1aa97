// Placeholder until the library's first unit lands.
namespace zr { void finder_placeholder() {} }
