// One colour everywhere: the cheapest fragment a wallpaper can have, so that what remains of a
// frame's cost is the loop around it.
void main()
{
    gl_FragColor = vec4(0.18, 0.36, 0.54, 1.0);
}
