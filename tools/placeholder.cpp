// Placeholder until the library's first unit lands.
namespace zr { void tools_placeholder() {} }
