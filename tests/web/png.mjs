// The pixels of the PNG files the page tests read: the toolkit's sheets, screenshots.

import zlib from "node:zlib";

// The pixels of a PNG of 8-bit RGB(A) or paletted colour at 1, 2, 4 or 8 bits, as RGBA.
export function decodePng(bytes) {
  let at = 8, header = null, palette = null;
  const data = [];
  while (at < bytes.length) {
    const length = bytes.readUInt32BE(at), type = bytes.toString("latin1", at + 4, at + 8);
    const body = bytes.subarray(at + 8, at + 8 + length);
    if (type === "IHDR") header = {width: body.readUInt32BE(0), height: body.readUInt32BE(4),
                                   depth: body[8], colour: body[9], interlace: body[12]};
    else if (type === "PLTE") palette = body;
    else if (type === "IDAT") data.push(body);
    at += 12 + length;
  }
  const {width, height, depth, colour} = header;
  if (header.interlace !== 0) throw new Error("interlaced PNG");
  const channels = {0: 1, 2: 3, 3: 1, 4: 2, 6: 4}[colour];
  const bitsPerPixel = channels * depth, bpp = Math.max(1, bitsPerPixel >> 3);
  const stride = Math.ceil(width * bitsPerPixel / 8);
  const raw = zlib.inflateSync(Buffer.concat(data));
  const rows = [];
  let previous = Buffer.alloc(stride);
  for (let y = 0; y < height; y++) {
    const filter = raw[y * (stride + 1)];
    const row = Buffer.from(raw.subarray(y * (stride + 1) + 1, (y + 1) * (stride + 1)));
    for (let i = 0; i < stride; i++) {
      const a = i >= bpp ? row[i - bpp] : 0, b = previous[i], c = i >= bpp ? previous[i - bpp] : 0;
      const p = a + b - c, pa = Math.abs(p - a), pb = Math.abs(p - b), pc = Math.abs(p - c);
      const predicted = [0, a, b, (a + b) >> 1, pa <= pb && pa <= pc ? a : pb <= pc ? b : c][filter];
      row[i] = (row[i] + predicted) & 0xFF;
    }
    rows.push(row);
    previous = row;
  }
  const rgba = Buffer.alloc(width * height * 4);
  for (let y = 0; y < height; y++)
    for (let x = 0; x < width; x++) {
      const o = (y * width + x) * 4;
      if (colour === 3) {
        const bit = x * depth, index = (rows[y][bit >> 3] >> (8 - depth - (bit & 7))) & ((1 << depth) - 1);
        palette.copy(rgba, o, index * 3, index * 3 + 3);
        rgba[o + 3] = 255;
      } else if (colour === 2 || colour === 6) {
        rows[y].copy(rgba, o, x * channels, x * channels + 3);
        rgba[o + 3] = colour === 6 ? rows[y][x * channels + 3] : 255;
      } else {
        throw new Error("PNG colour type " + colour);
      }
    }
  return {width, height, rgba};
}
