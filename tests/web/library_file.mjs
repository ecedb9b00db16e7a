// Library files made up for the page's tests and benchmark.

// A library file of `elements` elements of `pins` pins each, half inputs on the left, half
// outputs on the right (type names "E0", "E1", ...).
export function libraryOf(elements, pins) {
  const record = 20 + 2 + 16 + 2 + 4 * pins + 4;
  const bytes = Buffer.alloc(2 + elements * record);
  bytes.writeInt16LE(elements - 1, 0);
  for (let e = 0, at = 2; e < elements; e++, at += record) {
    bytes.write("E" + e, at, "latin1");
    bytes.writeInt16LE(pins + 1, at + 20);
    bytes.writeInt16LE(pins, at + 38);
    for (let p = 0; p < pins; p++) {
      bytes.writeInt16LE(p < pins / 2 ? 1 : 0, at + 40 + 4 * p);
      bytes.writeInt16LE(1 + (p % Math.max(1, pins >> 1)) * 2, at + 42 + 4 * p);
    }
  }
  return bytes;
}
