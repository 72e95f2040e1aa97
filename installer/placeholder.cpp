// Placeholder until the library's first unit lands.
namespace zr { void installer_placeholder() {} }
