; Mode 13h with a 16x16 square that moves one pixel on each axis every 5 ms and bounces
; off the edges, for SECONDS seconds or until a key.
        org 100h
SIDE  equ 16
COLOR equ 15

        mov ax, 0013h
        int 10h
        call tick_start
        mov ax, 0A000h
        mov es, ax
.frame:
        xor al, al
        call draw
        call move
        mov al, COLOR
        call draw
        call tick_wait
        jnc .frame
        call tick_stop
        mov ax, 0003h
        int 10h
        mov ax, 4C00h
        int 21h

move:
        mov ax, [x]
        add ax, [dx_step]
        cmp ax, 0
        jl .flip_x
        cmp ax, 320 - SIDE
        jle .x_ok
.flip_x:
        neg word [dx_step]
        mov ax, [x]
        add ax, [dx_step]
.x_ok:
        mov [x], ax
        mov ax, [y]
        add ax, [dy_step]
        cmp ax, 0
        jl .flip_y
        cmp ax, 200 - SIDE
        jle .y_ok
.flip_y:
        neg word [dy_step]
        mov ax, [y]
        add ax, [dy_step]
.y_ok:
        mov [y], ax
        ret

; Fills the square at (x, y) with colour AL.
draw:
        push ax
        mov ax, [y]
        mov bx, 320
        mul bx
        add ax, [x]
        mov di, ax
        pop ax
        mov dx, SIDE
.row:
        mov cx, SIDE
        rep stosb
        add di, 320 - SIDE
        dec dx
        jnz .row
        ret

x       dw 0
y       dw 0
dx_step dw 1
dy_step dw 1

%include "tick.inc"
