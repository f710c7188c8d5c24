; Text mode and one OPL2 voice through ports 388h/389h: every 20 ms the voice is keyed
; off, set up again and keyed on at the next pitch of a short scale, for SECONDS seconds
; or until a key. Ends at once, with a message, when no OPL2 answers at 388h.
        org 100h
TICKS_PER_TONE equ 4

        mov ax, 0003h
        int 10h
        call detect
        jnc .found
        mov dx, no_opl
        mov ah, 09h
        int 21h
        mov ax, 4C01h
        int 21h
.found:
        mov dx, playing
        mov ah, 09h
        int 21h
        call tick_start
.tone:
        call play_next
        mov cx, TICKS_PER_TONE
.hold:
        push cx
        call tick_wait
        pop cx
        jc .end
        loop .hold
        jmp .tone
.end:
        mov ax, 00B0h                   ; key off
        call opl_write
        call tick_stop
        mov ax, 4C00h
        int 21h

; The timer test OPL2 drivers make: timer 1 must raise bits 7 and 6 of the status.
detect:
        mov ax, 6004h
        call opl_write
        mov ax, 8004h
        call opl_write
        mov dx, 388h
        in al, dx
        mov bl, al
        mov ax, 0FF02h
        call opl_write
        mov ax, 2104h
        call opl_write
        mov cx, 1000                    ; well over the 80 us timer 1 needs
.settle:
        in al, dx
        loop .settle
        mov bh, al
        mov ax, 6004h
        call opl_write
        mov ax, 8004h
        call opl_write
        and bx, 0E0E0h
        cmp bx, 0C000h
        jne .absent
        clc
        ret
.absent:
        stc
        ret

play_next:
        mov ax, 00B0h
        call opl_write
        mov si, voice
.setup:
        lodsw
        or ax, ax
        jz .pitch
        call opl_write
        jmp .setup
.pitch:
        mov bx, [step]
        shl bx, 1
        mov cx, [scale + bx]
        mov al, 0A0h
        mov ah, cl
        call opl_write
        mov al, 0B0h
        mov ah, ch
        or ah, 20h                      ; key on
        call opl_write
        inc word [step]
        cmp word [step], SCALE_STEPS
        jb .ret
        mov word [step], 0
.ret:
        ret

; AL = register, AH = value, with the waits the chip needs after the index and the data.
opl_write:
        push cx
        push dx
        mov dx, 388h
        out dx, al
        mov cx, 6
.index_wait:
        in al, dx
        loop .index_wait
        inc dx
        mov al, ah
        out dx, al
        dec dx
        mov cx, 35
.data_wait:
        in al, dx
        loop .data_wait
        pop dx
        pop cx
        ret

; Register, value pairs for channel 0, ended by 0: one sine operator pair, sharp attack.
voice   db 20h, 01h,  23h, 01h,  40h, 10h,  43h, 00h
        db 60h, 0F0h, 63h, 0F0h, 80h, 77h,  83h, 77h
        db 0E0h, 00h, 0E3h, 00h, 0C0h, 00h
        dw 0
; F-number (bits 0-9) with the block in bits 10-12, from C4 up to C5 in block 4.
scale   dw 4 << 10 | 345, 4 << 10 | 387, 4 << 10 | 435, 4 << 10 | 460
        dw 4 << 10 | 517, 4 << 10 | 580, 4 << 10 | 651, 4 << 10 | 690
SCALE_STEPS equ ($ - scale) / 2
step    dw 0

no_opl  db "No OPL2 answers at 388h.", 13, 10, "$"
playing db "An OPL2 tone every 20 ms.", 13, 10, "$"

%include "tick.inc"
