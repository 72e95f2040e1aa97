// Placeholder until the library's first unit lands.
namespace zr { void archive_placeholder() {} }
