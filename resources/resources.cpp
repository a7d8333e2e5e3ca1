// Anchor of the resource library; the resources themselves are compiled in by rcc.
namespace km {
int resourcesAnchor = 0;
}
