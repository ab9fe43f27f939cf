# The pictures that the end-to-end suites and the screenshot scripts open: a
# small one whose saved text is known byte for byte, and a demo picture. Sourced;
# needs ImageMagick's convert and `work`, a scratch folder.

# GBK bytes of the glyph each box holds at start, by box: 一 生 一 世 and the
# ideographic space.
glyph=("" '\xD2\xBB' '\xC9\xFA' '\xD2\xBB' '\xCA\xC0' '\xA1\xA1')

# A 5 x 3 picture. Each pixel is "red,green,blue:box", the box being the one
# whose glyph its grey level (0.299 R + 0.587 G + 0.114 B) selects below 50,
# 100, 150, 200 and above; every level keeps well clear of those edges.
# Saturated colours check that the grey level, not the red byte, decides.
small_picture=(
  "0,0,0:1       255,0,0:2     128,128,128:3 255,165,0:4   255,255,255:5"
  "0,0,255:1     90,90,90:2    0,200,0:3     170,170,170:4 255,255,0:5"
  "255,255,255:5 170,170,170:4 128,128,128:3 90,90,90:2    20,20,20:1"
)

# Writes the small picture as a 24-bit BMP to $1 and the text the program
# must save for it to $2: one glyph per pixel, CR LF after every row.
make_small_picture() {
  local row pixel rgb box width=0 height=${#small_picture[@]} pixels=() expected=''
  for row in "${small_picture[@]}"; do
    width=0
    for pixel in $row; do
      rgb=${pixel%:*} box=${pixel#*:}
      pixels+=("${rgb//,/ }")
      expected+=${glyph[box]}
      ((++width))
    done
    expected+='\r\n'
  done
  { echo "P3 $width $height 255"; printf '%s\n' "${pixels[@]}"; } >"$work/small.ppm"
  convert "$work/small.ppm" -type TrueColor "BMP3:$1"
  printf "$expected" >"$2"
}

# Writes the demo picture as a 24-bit BMP to $1: a shaded ball on a light sky
# over dark ground, small enough that its character art fits the result window,
# with every grey band in it.
make_ball_picture() {
  convert -size 48x24 'gradient:#f4f8fc-#d0dce8' \
    \( -size 44x44 'radial-gradient:#ffffff-#202020' -roll -8-8 \
       \( -size 44x44 xc:black -fill white -draw 'circle 21.5,21.5 21.5,1' \) \
       -alpha off -compose CopyOpacity -composite -resize 20x20 \) \
    -geometry +14+2 -compose Over -composite \
    -fill '#3a4a3a' -draw 'rectangle 0,21 47,23' \
    -type TrueColor "BMP3:$1"
}
